#pragma once

// Shared by the tests of the renaming engine, the folder relocation and the renumbering:
// snapshots of a whole database and of a folder tree, installations built from the
// product schema or by the demo generator, and a fixture whose application folder (where
// run logs land) and central path are its temporary folder.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli/InstalacaoTeste.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/Windows1252.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/modGlobais.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/MudarNumeracao.h"
#include "support/BaseDadosTeste.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste::numeracao {

// --- a whole database --------------------------------------------------------------------

struct TabelaFoto {
  QStringList colunas;
  std::vector<QStringList> linhas;  // sorted
};
// Every base table of the connection's database, by name.
using Foto = QMap<QString, TabelaFoto>;

inline QString ValorTexto(const QVariant& v) { return v.isNull() ? QStringLiteral("<NULL>") : v.toString(); }

inline QStringList LinhasConsulta(Ligacao& l, const QString& sql, const QVariantList& valores = {}) {
  QStringList r;
  QSqlQuery q = Executar(l, sql, valores);
  const int n = q.record().count();
  while (q.next()) {
    QStringList c;
    for (int i = 0; i < n; ++i) c << ValorTexto(q.value(i));
    r << c.join(QLatin1Char('|'));
  }
  return r;
}

inline QStringList Tabelas(Ligacao& l) {
  return LinhasConsulta(l, QStringLiteral("select table_name from information_schema.tables where "
                                          "table_schema = database() and table_type = 'BASE TABLE' "
                                          "order by table_name"));
}

inline Foto FotoBaseDados(Ligacao& l) {
  Foto f;
  for (const QString& t : Tabelas(l)) {
    TabelaFoto& tf = f[t];
    QSqlQuery q = Executar(l, QStringLiteral("select * from ") + CitarNome(t));
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) tf.colunas << rec.fieldName(i);
    while (q.next()) {
      QStringList linha;
      for (int i = 0; i < rec.count(); ++i) linha << ValorTexto(q.value(i));
      tf.linhas.push_back(linha);
    }
    std::sort(tf.linhas.begin(), tf.linhas.end());
  }
  return f;
}

// Empty when both hold the same tables and rows; otherwise where they differ.
inline std::string DiferencasFoto(const Foto& a, const Foto& b) {
  QString r;
  if (a.keys() != b.keys())
    r += QStringLiteral("tables: %1 | %2\n").arg(a.keys().join(','), b.keys().join(','));
  for (auto it = a.cbegin(); it != a.cend(); ++it) {
    if (!b.contains(it.key())) continue;
    const TabelaFoto& x = it.value();
    const TabelaFoto& y = b[it.key()];
    if (x.colunas != y.colunas) r += it.key() + QStringLiteral(": columns differ\n");
    if (x.linhas == y.linhas) continue;
    std::vector<QStringList> soA, soB;
    std::set_difference(x.linhas.begin(), x.linhas.end(), y.linhas.begin(), y.linhas.end(),
                        std::back_inserter(soA));
    std::set_difference(y.linhas.begin(), y.linhas.end(), x.linhas.begin(), x.linhas.end(),
                        std::back_inserter(soB));
    r += QStringLiteral("%1: %2 rows only in the first, %3 only in the second\n")
             .arg(it.key())
             .arg(soA.size())
             .arg(soB.size());
    for (size_t i = 0; i < soA.size() && i < 4; ++i) r += QStringLiteral("  - ") + soA[i].join('|') + '\n';
    for (size_t i = 0; i < soB.size() && i < 4; ++i) r += QStringLiteral("  + ") + soB[i].join('|') + '\n';
  }
  return r.toStdString();
}

// A renumbering as a plain mapping, read back from the columns that kept the old codes.
struct Mapa {
  QHash<QString, QString> clientes;   // old code -> new code
  QHash<QString, QString> processos;  // old code -> new code
  QHash<QString, QString> donos;      // old process code -> its client's old code
};

inline Mapa LerMapa(Ligacao& l, const QString& campoClientes = QStringLiteral("campo6"),
                    const QString& campoProcessos = QStringLiteral("campo6")) {
  Mapa m;
  QSqlQuery c = Executar(
      l, QStringLiteral("select %1, codcliente from clientes where %1 is not null").arg(campoClientes));
  while (c.next()) m.clientes.insert(c.value(0).toString(), c.value(1).toString());
  QSqlQuery p =
      Executar(l, QStringLiteral("select p.%1, p.codprocesso, coalesce(c.%2, p.codcliente) from processos p "
                                 "left join clientes c on c.codcliente = p.codcliente where p.%1 is not null")
                      .arg(campoProcessos, campoClientes));
  while (p.next()) {
    m.processos.insert(p.value(0).toString(), p.value(1).toString());
    m.donos.insert(p.value(0).toString(), p.value(2).toString());
  }
  return m;
}

// A stored document path after the renumbering: its client segment follows the client,
// the next segment follows a process of that client.
inline QString CaminhoConvertido(const QString& caminho, const Mapa& m) {
  if (!caminho.startsWith(QStringLiteral("Pendentes\\"), Qt::CaseInsensitive)) return caminho;
  QStringList s = caminho.mid(10).split(QLatin1Char('\\'));
  const QString cliente = s[0];
  s[0] = m.clientes.value(cliente, cliente);
  if (s.size() > 1 && m.processos.contains(s[1]) && m.donos.value(s[1]) == cliente)
    s[1] = m.processos.value(s[1]);
  return caminho.left(10) + s.join(QLatin1Char('\\'));
}

// How a run changes the code columns: every column of the catalogue follows its record;
// the renumbering maps the paths' client segments and records the new numbering; the
// compaction moves paths only with the folders that exist (checked on their own, here left
// out).
struct RegrasEsperadas {
  bool caminhos = true;
  int digitosCliente = -1, digitosProcesso = -1;  // the new numbering in configescritorio; -1: unchanged
};

// What a whole database should hold after a run with the old codes kept in campo6: every
// code column of the lists, the notes and the paths mapped, nothing else.
inline Foto FotoMapeada(const Foto& antes, const Mapa& m, const RegrasEsperadas& regras) {
  Foto r = antes;
  QHash<QString, QString> antigoCli, antigoPro;  // new code -> old code
  for (auto it = m.clientes.cbegin(); it != m.clientes.cend(); ++it) antigoCli.insert(it.value(), it.key());
  for (auto it = m.processos.cbegin(); it != m.processos.cend(); ++it) antigoPro.insert(it.value(), it.key());
  auto mapear = [](QString& v, const QHash<QString, QString>& h) { v = h.value(v, v); };
  for (auto it = r.begin(); it != r.end(); ++it) {
    TabelaFoto& t = it.value();
    const int cc = t.colunas.indexOf(QStringLiteral("codcliente"));
    const int cp = t.colunas.indexOf(QStringLiteral("codprocesso"));
    const TabelaCodigos* tabela = TabelaDoCatalogo(it.key());
    const ColunaCodigo* conta = tabela ? tabela->Coluna(TipoCodigo::Conta) : nullptr;
    const int cn = conta ? t.colunas.indexOf(QString::fromLatin1(conta->campo)) : -1;
    for (QStringList& linha : t.linhas) {
      if (tabela && tabela->Tem(TipoCodigo::Cliente)) mapear(linha[cc], m.clientes);
      if (tabela && tabela->Tem(TipoCodigo::Processo)) mapear(linha[cp], m.processos);
      if (cn >= 0 && linha[cn].startsWith(QLatin1Char('C')) && m.clientes.contains(linha[cn].mid(1)))
        linha[cn] = QLatin1Char('C') + m.clientes.value(linha[cn].mid(1));
      if (it.key() == QLatin1String("clientes") && antigoCli.contains(linha[cc]))
        linha[t.colunas.indexOf(QStringLiteral("campo6"))] = antigoCli.value(linha[cc]);
      if (it.key() == QLatin1String("processos") && antigoPro.contains(linha[cp]))
        linha[t.colunas.indexOf(QStringLiteral("campo6"))] = antigoPro.value(linha[cp]);
      if (it.key() == QLatin1String("arqdoc")) {
        QString& c = linha[t.colunas.indexOf(QStringLiteral("caminho"))];
        c = regras.caminhos ? CaminhoConvertido(c, m) : QString();
      }
      if (it.key() == QLatin1String("popups")) {
        const QString dono = linha[t.colunas.indexOf(QStringLiteral("tabela"))];
        QString& chave = linha[t.colunas.indexOf(QStringLiteral("chave"))];
        if (dono == QLatin1String("clientes")) mapear(chave, m.clientes);
        if (dono == QLatin1String("processos")) mapear(chave, m.processos);
      }
      if (it.key() == QLatin1String("configescritorio") && regras.digitosCliente >= 0) {
        linha[t.colunas.indexOf(QStringLiteral("TipoNumeracao"))] = QStringLiteral("1");
        linha[t.colunas.indexOf(QStringLiteral("DigitosCodCliente"))] =
            QString::number(regras.digitosCliente);
        linha[t.colunas.indexOf(QStringLiteral("DigitosCodProcesso"))] =
            QString::number(regras.digitosProcesso);
      }
    }
    std::sort(t.linhas.begin(), t.linhas.end());
  }
  return r;
}

inline Foto FotoEsperada(const Foto& antes, const Mapa& m, int digitosCliente, int digitosProcesso) {
  RegrasEsperadas regras;
  regras.digitosCliente = digitosCliente;
  regras.digitosProcesso = digitosProcesso;
  return FotoMapeada(antes, m, regras);
}

// The same database with the stored document paths left out.
inline Foto SemCaminhos(Foto f) {
  auto it = f.find(QStringLiteral("arqdoc"));
  if (it == f.end()) return f;
  const int c = it->colunas.indexOf(QStringLiteral("caminho"));
  for (QStringList& linha : it->linhas) linha[c].clear();
  std::sort(it->linhas.begin(), it->linhas.end());
  return f;
}

// --- a folder tree -----------------------------------------------------------------------

// Every entry below raiz: its path relative to raiz -> "<pasta>" or a hash of the file.
using Arvore = QMap<QString, QString>;

inline QString HashFicheiro(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<ilegível>");
  return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
}

inline Arvore ArvorePastas(const QString& raiz) {
  Arvore a;
  const QDir base(raiz);
  QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString c = it.next();
    a.insert(base.relativeFilePath(c), it.fileInfo().isDir() ? QStringLiteral("<pasta>") : HashFicheiro(c));
  }
  return a;
}

inline std::string DiferencasArvore(const Arvore& a, const Arvore& b) {
  QString r;
  int n = 0;
  for (auto it = a.cbegin(); it != a.cend(); ++it)
    if (b.value(it.key()) != it.value() && n++ < 8)
      r += QStringLiteral("  - ") + it.key() + QStringLiteral(" ") + it.value() + '\n';
  for (auto it = b.cbegin(); it != b.cend(); ++it)
    if (!a.contains(it.key()) && n++ < 16) r += QStringLiteral("  + ") + it.key() + '\n';
  return r.toStdString();
}

// What a document tree should hold after a renumbering: each process folder renamed
// inside its old client folder, which stays, and copied whole to the client's new code;
// a client of the plan with processes gets a folder even when it had none.
inline Arvore ArvoreEsperada(const Arvore& antes, const Mapa& m) {
  Arvore r;
  for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
    QStringList s = it.key().split(QLatin1Char('/'));
    const QString cliente = s[0];
    if (!m.clientes.contains(cliente)) {
      r.insert(it.key(), it.value());
      continue;
    }
    if (s.size() > 1 && m.processos.contains(s[1]) && m.donos.value(s[1]) == cliente)
      s[1] = m.processos.value(s[1]);
    r.insert(s.join(QLatin1Char('/')), it.value());
    s[0] = m.clientes.value(cliente);
    r.insert(s.join(QLatin1Char('/')), it.value());
  }
  for (const QString& cliente : m.donos)
    if (m.clientes.contains(cliente) && !antes.contains(cliente)) {
      r.insert(cliente, QStringLiteral("<pasta>"));
      r.insert(m.clientes.value(cliente), QStringLiteral("<pasta>"));
    }
  return r;
}

inline void EscreverFicheiro(const QString& caminho, const QByteArray& conteudo) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(caminho).absolutePath())) << caminho.toStdString();
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
  f.write(conteudo);
}

inline QByteArray LerConteudo(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<em falta>");
}

// The lines of the run logs "MUDANUMERACAO_*.log" of a folder, in the order of their names.
inline QStringList LinhasLogs(const QString& pasta) {
  QStringList r;
  const QDir d(pasta);
  for (const QString& nome : d.entryList({QStringLiteral("MUDANUMERACAO_*.log")}, QDir::Files, QDir::Name)) {
    QFile f(d.filePath(nome));
    if (!f.open(QIODevice::ReadOnly)) continue;
    QString texto = DeWindows1252(f.readAll());
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r += texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  return r;
}

// Empty when both hold the same lines; otherwise the first line where they part.
inline std::string DiferencasLinhas(const QStringList& a, const QStringList& b) {
  for (qsizetype k = 0; k < std::max(a.size(), b.size()); ++k)
    if (a.value(k) != b.value(k))
      return QStringLiteral("line %1 of %2/%3:\n  - %4\n  + %5\n")
          .arg(k)
          .arg(a.size())
          .arg(b.size())
          .arg(k < a.size() ? a[k] : QStringLiteral("<none>"), k < b.size() ? b[k] : QStringLiteral("<none>"))
          .toStdString();
  return {};
}

// --- installations -----------------------------------------------------------------------

// A database of the test server with a document tree of its own.
struct Instalacao {
  QString bd;
  QString central;  // the central path
  QString raiz;     // central/documentos/pendentes
  Ligacao ligacao;

  clsLigacaoBD Definicoes() const {
    clsLigacaoBD d = DefinicoesServidor(bd);
    d.setCaminhoCentral(central);
    return d;
  }
};

// An installation with an application folder whose tabrivo.ini reaches it.
struct Pronta {
  Instalacao* i;
  std::unique_ptr<InstalacaoTeste> aplicacao;

  // tabrivoctl as the administrator, killed at the matarNo-th progress report when
  // matarNo > 0 (as if the machine stopped).
  ResultadoProcesso Correr(const QStringList& argumentos, int matarNo = 0) const {
    return aplicacao->Correr(argumentos,
                             {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + kPasswordAdministrador,
                              QStringLiteral("TABRIVO_TESTE_MATAR_NO_PROGRESSO=%1").arg(matarNo)});
  }
};

inline Pronta Preparar(Instalacao& i) {
  Pronta p{&i, std::make_unique<InstalacaoTeste>()};
  p.aplicacao->EscreverLigacao(i.Definicoes());
  return p;
}

// The environment that hands the test server to the demo generator.
inline QStringList AmbienteServidor() {
  const clsLigacaoBD d = DefinicoesServidor();
  return {QStringLiteral("TABRIVO_MARIADB_HOST=") + d.Servidor(),
          QStringLiteral("TABRIVO_MARIADB_PORT=") + d.Porta(),
          QStringLiteral("TABRIVO_MARIADB_USER=") + d.Utilizador(),
          QStringLiteral("TABRIVO_MARIADB_PASSWORD=") + d.Password()};
}

// The demo generator's installation (old numbering) in database bd and under central.
inline void GerarInstalacao(const QString& bd, const QString& central, const QStringList& opcoes) {
  const ResultadoProcesso r =
      CorrerProcesso(QStringLiteral("bash"),
                     QStringList{QStringLiteral(TABRIVO_FIXTURES "/gerar-instalacao"), QStringLiteral("--bd"),
                                 bd, QStringLiteral("--documentos"), central} +
                         opcoes,
                     AmbienteServidor());
  ASSERT_EQ(r.codigo, 0) << r.saida.toStdString() << r.erros.toStdString();
}

// The run's own file-system object, as the window and the command line have it.
inline ResultadoMudarNumeracao CorrerNumeracao(Ligacao& l, Interacao& i, const ParametrosMudarNumeracao& p) {
  SistemaFicheiros fs;
  return MudarNumeracao(l, fs, i, p);
}

// The fixture: the database and folder of BaseDadosTeste (its central path and application
// folder), plus further installations made on request and dropped at the end.
class NumeracaoTeste : public BaseDadosTeste {
 protected:
  void SetUp() override {
    BaseDadosTeste::SetUp();
    if (HasFatalFailure()) return;
    pastaAnterior_ = qgetenv("TABRIVO_PASTA");
    qputenv("TABRIVO_PASTA", pasta->path().toUtf8());
    raiz = pasta->filePath(QStringLiteral("documentos/pendentes"));
    ASSERT_TRUE(QDir().mkpath(raiz));
  }

  void TearDown() override {
    if (pastaAnterior_.isNull())
      qunsetenv("TABRIVO_PASTA");
    else
      qputenv("TABRIVO_PASTA", pastaAnterior_);
    for (auto& i : outras_) {
      i->ligacao.Fechar();
      try {
        Ligacao servidor = AbrirLigacao(DefinicoesServidor());
        Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(i->bd));
      } catch (const ErroTabrivo&) {
      }
    }
    BaseDadosTeste::TearDown();
  }

  // Another installation: a database (with the product schema unless told otherwise) and
  // a central path of its own.
  Instalacao& NovaInstalacao(const QString& nome, bool comEsquema = true) {
    auto i = std::make_unique<Instalacao>();
    i->bd = basedados + QLatin1Char('_') + nome;
    i->central = pasta->filePath(nome);
    i->raiz = i->central + QStringLiteral("/documentos/pendentes");
    EXPECT_TRUE(QDir().mkpath(i->raiz));
    {
      Ligacao servidor = AbrirLigacao(DefinicoesServidor());
      Executar(servidor, QStringLiteral("drop database if exists ") + CitarNome(i->bd));
      Executar(servidor, QStringLiteral("create database ") + CitarNome(i->bd) +
                             QStringLiteral(" character set utf8mb4 collate utf8mb4_general_ci"));
    }
    i->ligacao = AbrirLigacao(i->Definicoes());
    if (comEsquema) ExecutarFicheiroSql(i->ligacao, QStringLiteral(TABRIVO_FIXTURES "/schema.sql"));
    outras_.push_back(std::move(i));
    return *outras_.back();
  }

  // The same installation filled by the demo generator (which makes the database anew).
  Instalacao& InstalacaoGerada(const QString& nome, const QStringList& opcoes) {
    Instalacao& i = NovaInstalacao(nome, false);
    i.ligacao.Fechar();
    QDir(i.central + QStringLiteral("/documentos")).removeRecursively();  // the generator makes its own
    GerarInstalacao(i.bd, i.central, opcoes);
    i.ligacao = AbrirLigacao(i.Definicoes());
    return i;
  }

  // A copy of another installation: every table with its rows, the whole document tree.
  Instalacao& CopiaDe(Instalacao& origem, const QString& nome) {
    Instalacao& i = NovaInstalacao(nome, false);
    for (const QString& t : Tabelas(origem.ligacao)) {
      Executar(i.ligacao,
               QStringLiteral("create table %1 like %2.%1").arg(CitarNome(t), CitarNome(origem.bd)));
      Executar(i.ligacao,
               QStringLiteral("insert into %1 select * from %2.%1").arg(CitarNome(t), CitarNome(origem.bd)));
    }
    const QString documentos = i.central + QStringLiteral("/documentos");
    QDir(documentos).removeRecursively();
    const ResultadoProcesso r =
        CorrerProcesso(QStringLiteral("cp"),
                       {QStringLiteral("-a"), origem.central + QStringLiteral("/documentos"), documentos});
    EXPECT_EQ(r.codigo, 0) << r.erros.toStdString();
    return i;
  }

  ParametrosMudarNumeracao Parametros(const QString& digitosCliente = QStringLiteral("4"),
                                      const QString& digitosProcesso = QStringLiteral("3"),
                                      const QString& raizDocumentos = QString()) const {
    ParametrosMudarNumeracao p;
    p.digitosCliente = digitosCliente;
    p.digitosProcesso = digitosProcesso;
    p.raizDocumentos = raizDocumentos.isEmpty() ? raiz : raizDocumentos;
    return p;
  }

  static void Cliente(Ligacao& l, const QString& codigo, const QString& nome = QString()) {
    Executar(l, QStringLiteral("insert into clientes (codcliente, nome) values (?, ?)"),
             {codigo, nome.isEmpty() ? QStringLiteral("Cliente ") + codigo : nome});
  }
  static void Processo(Ligacao& l, const QString& codigo, const QString& cliente) {
    Executar(l, QStringLiteral("insert into processos (codprocesso, codcliente) values (?, ?)"),
             {codigo, cliente});
  }
  // A document row and, when it lies under "Pendentes\", its file (content: its path).
  static void Documento(Ligacao& l, const QString& raizDocs, const QString& cliente, const QString& processo,
                        const QString& caminho) {
    Executar(l, QStringLiteral("insert into arqdoc (codcliente, codprocesso, caminho) values (?, ?, ?)"),
             {cliente, processo.isEmpty() ? QVariant() : QVariant(processo), caminho});
    if (caminho.startsWith(QStringLiteral("Pendentes\\")))
      EscreverFicheiro(
          raizDocs + QLatin1Char('/') + caminho.mid(10).replace(QLatin1Char('\\'), QLatin1Char('/')),
          caminho.toUtf8());
  }

  QString raiz;  // this fixture's document root

 private:
  QByteArray pastaAnterior_;
  std::vector<std::unique_ptr<Instalacao>> outras_;
};

}  // namespace tabrivo::teste::numeracao
