#pragma once

// A small installation for the split by manager: four managers (one with "-" in the name,
// one with a quote), six clients, rows in every table of the code-table catalogue (with
// rows of no code, orphan rows and lines of every header table), and a document tree.
// The new database and the destination tree are dropped at the end.

#include <QFileInfo>
#include <QSqlQuery>

#include "maintenance/CatalogoCodigos.h"
#include "maintenance/SepararClientes.h"
#include "numeracao_apoio.h"
#include "verificar_apoio.h"

namespace tabrivo::teste::separar {

using namespace tabrivo::separar;
using numeracao::Arvore;
using numeracao::ArvorePastas;
using numeracao::Foto;
using numeracao::FotoBaseDados;
using numeracao::LinhasConsulta;

inline const QString kAna = QStringLiteral("Ana");
inline const QString kBruno = QStringLiteral("Bruno-Silva");
inline const QString kOneil = QStringLiteral("O'Neil");
inline const QString kCarla = QStringLiteral("Carla");

class SepararTeste : public numeracao::NumeracaoTeste {
 protected:
  void SetUp() override {
    NumeracaoTeste::SetUp();
    if (HasFatalFailure()) return;
    nova = basedados + QStringLiteral("_nova");
    destino = pasta->filePath(QStringLiteral("destino"));
    ASSERT_TRUE(QDir().mkpath(destino));
    definicoes.setCaminhoCentral(pasta->path());
    Povoar(ligacao, raiz);
  }

  void TearDown() override {
    try {
      Ligacao servidor = AbrirLigacao(DefinicoesServidor());
      for (const QString& bd : QStringList{nova} + outrasBd)
        Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(bd));
    } catch (const ErroTabrivo&) {
    }
    NumeracaoTeste::TearDown();
  }

  // The installation. Clients 00001 and 00002 belong to Ana, 00003 to Bruno-Silva, 00004 to
  // O'Neil, 00005 to Carla, 00006 to nobody.
  static void Povoar(Ligacao& l, const QString& raizDocs) {
    for (const QString& g : {kAna, kBruno, kOneil, kCarla})
      Executar(l, QStringLiteral("insert into configadvogados (Nome) values (?)"), {g});
    Executar(l, QStringLiteral("insert into configescritorio (Nome, TipoNumeracao, DigitosCodCliente, "
                               "DigitosCodProcesso) values ('Escritório', 1, 5, 4)"));
    Executar(l, QStringLiteral("insert into departamentos (Nome) values ('Cível')"));
    const std::pair<const char*, QString> clientes[] = {{"00001", kAna},   {"00002", kAna},   {"00003", kBruno},
                                                        {"00004", kOneil}, {"00005", kCarla}, {"00006", QString()}};
    for (const auto& [c, g] : clientes)
      Executar(l, QStringLiteral("insert into clientes (codcliente, nome, gestor) values (?, ?, ?)"),
               {QString::fromLatin1(c), QStringLiteral("Cliente ") + QString::fromLatin1(c),
                g.isNull() ? QVariant() : QVariant(g)});
    // Each process with its client and a responsavel that is not always the client's manager.
    const struct {
      const char *processo, *cliente, *responsavel;
    } processos[] = {{"00001.0001", "00001", "Carla"}, {"00001.0002", "00001", "Ana"},
                     {"00003.0001", "00003", "Ana"},   {"00004.0001", "00004", "O'Neil"},
                     {"00005.0001", "00005", "Ana"},   {"P-SEM", nullptr, "Carla"}};
    for (const auto& p : processos)
      Executar(l, QStringLiteral("insert into processos (codprocesso, codcliente, responsavel) values (?, ?, ?)"),
               {QString::fromLatin1(p.processo), p.cliente ? QVariant(QString::fromLatin1(p.cliente)) : QVariant(),
                QString::fromUtf8(p.responsavel)});
    // Every other code table: a row per (client, process), a row of no code, one with only a
    // process code, and an orphan.
    const struct {
      const char *cliente, *processo, *responsavel;
    } linhas[] = {{"00001", "00001.0001", "Carla"}, {"00002", nullptr, "Ana"},      {"00003", "00003.0001", "Carla"},
                  {"00004", "00004.0001", "Ana"},   {"00005", "00005.0001", "Ana"}, {nullptr, nullptr, "Ana"},
                  {nullptr, "00001.0002", "Carla"}, {nullptr, "00005.0001", "Carla"}, {"99999", nullptr, "Carla"}};
    const QSet<QString> existentes = TabelasExistentes(l);
    for (const TabelaCodigos& t : CatalogoCodigos()) {
      const QString nome = t.Nome();
      if (nome == QLatin1String("clientes") || nome == QLatin1String("processos") || !existentes.contains(nome))
        continue;
      if (nome == QLatin1String("popups")) {
        const std::pair<const char*, const char*> notas[] = {
            {"clientes", "00001"}, {"processos", "00003.0001"}, {"clientes", "00005"}, {"processos", "00005.0001"},
            {"agenda", "1"},       {nullptr, "00001"},          {"clientes", nullptr}, {"clientes", "99999"}};
        for (const auto& [tb, ch] : notas)
          Executar(l, QStringLiteral("insert into popups (tabela, chave, texto) values (?, ?, ?)"),
                   {tb ? QVariant(QString::fromLatin1(tb)) : QVariant(), ch ? QVariant(QString::fromLatin1(ch)) : QVariant(),
                    QStringLiteral("nota %1 %2").arg(QString::fromLatin1(tb), QString::fromLatin1(ch))});
        continue;
      }
      int n = 0;
      for (const auto& r : linhas) {
        QStringList colunas{QStringLiteral("descricao")};
        QVariantList valores{QStringLiteral("linha %1").arg(++n)};
        auto valor = [](const char* v) { return v ? QVariant(QString::fromLatin1(v)) : QVariant(); };
        if (t.Tem(TipoCodigo::Cliente)) colunas << QStringLiteral("codcliente"), valores << valor(r.cliente);
        if (t.Tem(TipoCodigo::Conta))
          colunas << QStringLiteral("codigo"),
              valores << (r.cliente ? QVariant(QLatin1Char('C') + QString::fromLatin1(r.cliente)) : QVariant());
        if (t.Tem(TipoCodigo::Processo)) colunas << QStringLiteral("codprocesso"), valores << valor(r.processo);
        if (t.Tem(TipoCodigo::Caminho) && r.cliente)
          colunas << QStringLiteral("caminho"),
              valores << QStringLiteral("Pendentes\\%1\\GERAL\\doc%2.txt").arg(QString::fromLatin1(r.cliente)).arg(n);
        if (ExisteCampo(l, nome, QStringLiteral("responsavel")))
          colunas << QStringLiteral("responsavel"), valores << QString::fromUtf8(r.responsavel);
        if (!ExisteCampo(l, nome, QStringLiteral("descricao"))) colunas.removeFirst(), valores.removeFirst();
        Executar(l,
                 QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(CitarNome(nome), colunas.join(QLatin1Char(',')),
                          QStringLiteral("?,").repeated(colunas.size()).chopped(1)),
                 valores);
      }
    }
    // Agenda entries without client go with their responsavel, unless they name a process:
    // Ana's entry on a process of Carla's client stays with it.
    for (const QString& r : {kAna, kCarla, kBruno})
      Executar(l, QStringLiteral("insert into agenda (responsavel, assunto) values (?, 'sem cliente')"), {r});
    Executar(l, QStringLiteral("insert into agenda (codprocesso, responsavel, assunto) values ('00005.0001', ?, "
                               "'processo sem cliente')"),
             {kAna});
    // Lines under every header, and a line whose header is gone.
    for (const TabelaLinhas& tl : TabelasDeLinhas()) {
      const QString cab = QString::fromLatin1(tl.cabecalho), id = QString::fromLatin1(tl.campoCabecalho);
      Executar(l, QStringLiteral("insert into %1 (%2, descricao) select %3, concat('de ', %3) from %4")
                      .arg(CitarNome(QString::fromLatin1(tl.tabela)), CitarNome(QString::fromLatin1(tl.campo)),
                           CitarNome(id), CitarNome(cab)));
      Executar(l, QStringLiteral("insert into %1 (%2, descricao) values (9999, 'sem cabeçalho')")
                      .arg(CitarNome(QString::fromLatin1(tl.tabela)), CitarNome(QString::fromLatin1(tl.campo))));
    }
    // Folders: each client with a process folder and a GERAL folder.
    for (const char* c : {"00001", "00002", "00003", "00004", "00005"}) {
      const QString cli = QString::fromLatin1(c);
      numeracao::EscreverFicheiro(raizDocs + QStringLiteral("/%1/GERAL/geral.txt").arg(cli), cli.toUtf8());
      numeracao::EscreverFicheiro(raizDocs + QStringLiteral("/%1/%1.0001/doc.txt").arg(cli), ("doc " + cli).toUtf8());
    }
  }

  ParametrosSeparar Parametros(const QStringList& gestores = {kAna, kBruno}) const {
    ParametrosSeparar p;
    p.definicoes = definicoes;
    p.bdNova = nova;
    p.pastaDestino = destino;
    p.gestores = gestores;
    p.raizDocumentos = SistemaFicheiros::RaizDocumentos(definicoes.CaminhoCentral());
    return p;
  }

  ResultadoSeparar Correr(const ParametrosSeparar& p) {
    SistemaFicheiros fs;
    return SepararClientes(ligacao, fs, interacao, p);
  }

  // The health check's findings on a database of the test server with its document tree.
  static QStringList AchadosDe(const QString& bd, const QString& arvore) {
    Ligacao l = AbrirLigacao(DefinicoesServidor(bd));
    return AchadosVerificacao(l, arvore);
  }

  static Foto FotoDe(const QString& bd) {
    Ligacao l = AbrirLigacao(DefinicoesServidor(bd));
    return FotoBaseDados(l);
  }
  Foto FotoNova() { return FotoDe(nova); }

  // A database without the run's work tables.
  static Foto SemPlano(Foto f) {
    for (auto it = f.begin(); it != f.end();) it = it.key().startsWith(QLatin1String("tmp_")) ? f.erase(it) : std::next(it);
    return f;
  }

  // Another installation of the same content, with its own new database and destination.
  struct Outra {
    numeracao::Instalacao* i;
    ParametrosSeparar p;
  };
  Outra NovaCopia(const QString& nome) {
    numeracao::Instalacao& i = NovaInstalacao(nome);
    Povoar(i.ligacao, i.raiz);
    ParametrosSeparar p = Parametros();
    p.definicoes = i.Definicoes();
    p.bdNova = i.bd + QStringLiteral("_nova");
    outrasBd << p.bdNova;
    p.pastaDestino = i.central + QStringLiteral("/destino");
    EXPECT_TRUE(QDir().mkpath(p.pastaDestino));
    p.raizDocumentos = i.raiz;
    return {&i, p};
  }
  static ResultadoSeparar CorrerEm(Outra& o, Interacao& i) {
    SistemaFicheiros fs;
    return SepararClientes(o.i->ligacao, fs, i, o.p);
  }

  InteracaoTeste interacao;
  QString nova;         // the new database
  QString destino;      // the destination tree
  QStringList outrasBd;  // more databases to drop
};

}  // namespace tabrivo::teste::separar
