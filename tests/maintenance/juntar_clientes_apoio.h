#pragma once

// Two small installations for the merge of clients from another database: the target (the
// fixture's own database and document tree) with clients up to 00041, and an origin whose
// database name holds a blank and a "-", with managers Ana, Bruno-Silva, O'Neil and Carla,
// rows in every table of the code-table catalogue (codes of merged and of unmerged records,
// no code, orphans), identifier links among them, lines under every header, permissions,
// and a document tree. The expected result of a merge is worked out here from the origin's
// rows alone (Oraculo), independently of the engine.

#include <QSqlQuery>
#include <functional>

#include "maintenance/CatalogoCodigos.h"
#include "maintenance/JuntarClientes.h"
#include "numeracao_apoio.h"
#include "verificar_apoio.h"

namespace tabrivo::teste::juntarclientes {

using namespace tabrivo::juntarclientes;
using numeracao::Arvore;
using numeracao::ArvorePastas;
using numeracao::Foto;
using numeracao::FotoBaseDados;
using numeracao::LinhasConsulta;
using numeracao::TabelaFoto;

inline const QString kAna = QStringLiteral("Ana");
inline const QString kBruno = QStringLiteral("Bruno-Silva");
inline const QString kOneil = QStringLiteral("O'Neil");
inline const QString kCarla = QStringLiteral("Carla");
inline const QString kNulo = QStringLiteral("<NULL>");

// The tables a merge writes: the catalogue of code tables, the lines of their headers and
// the agenda's assistants.
inline QStringList TabelasJuntadasTeste() {
  QStringList r;
  for (const TabelaCodigos& t : CatalogoCodigos()) r << t.Nome();
  for (const TabelaLinhas& l : TabelasDeLinhas()) r << QString::fromLatin1(l.tabela);
  r << QStringLiteral("agendaassistentes");
  return r;
}

inline QVariant V(const char* v) { return v ? QVariant(QString::fromUtf8(v)) : QVariant(); }

inline void Inserir(Ligacao& l, const QString& tabela, const QStringList& colunas, const QVariantList& valores) {
  Executar(l,
           QStringLiteral("insert into %1 (%2) values (%3)")
               .arg(CitarNome(tabela), colunas.join(QLatin1Char(',')),
                    QStringLiteral("?,").repeated(colunas.size()).chopped(1)),
           valores);
}

// Rows of every code table for the given (client, process) pairs, each with a text of its
// own (descricao, or what the table has) naming the installation and the pair.
inline void LinhasCodigos(Ligacao& l, const QString& marca, const std::vector<std::pair<const char*, const char*>>& pares,
                          const QString& raizDocs) {
  int n = 0;
  for (const auto& [cli, pro] : pares) {
    ++n;
    for (const TabelaCodigos& t : CatalogoCodigos()) {
      const QString nome = t.Nome();
      if (nome == QLatin1String("clientes") || nome == QLatin1String("processos")) continue;
      const QString texto = QStringLiteral("%1 %2 %3").arg(marca, nome).arg(n);
      if (nome == QLatin1String("popups")) {
        if (cli) Inserir(l, nome, {QStringLiteral("tabela"), QStringLiteral("chave"), QStringLiteral("texto")},
                         {QStringLiteral("clientes"), V(cli), texto + QStringLiteral(" c")});
        if (pro) Inserir(l, nome, {QStringLiteral("tabela"), QStringLiteral("chave"), QStringLiteral("texto")},
                         {QStringLiteral("processos"), V(pro), texto + QStringLiteral(" p")});
        continue;
      }
      QStringList colunas;
      QVariantList valores;
      const QString textoCol = ExisteCampo(l, nome, QStringLiteral("descricao")) ? QStringLiteral("descricao")
                               : ExisteCampo(l, nome, QStringLiteral("nome"))    ? QStringLiteral("nome")
                                                                                 : QStringLiteral("NomeCliente");
      colunas << textoCol;
      valores << texto;
      if (t.Tem(TipoCodigo::Cliente)) colunas << QStringLiteral("codcliente"), valores << V(cli);
      if (t.Tem(TipoCodigo::Conta))
        colunas << QStringLiteral("codigo"), valores << (cli ? QVariant(QStringLiteral("C") + QString::fromUtf8(cli)) : QVariant());
      if (t.Tem(TipoCodigo::Processo)) colunas << QStringLiteral("codprocesso"), valores << V(pro);
      if (t.Tem(TipoCodigo::Caminho) && cli) {
        const QString caminho = pro ? QStringLiteral("Pendentes\\%1\\%2\\doc%3.txt").arg(QString::fromUtf8(cli), QString::fromUtf8(pro)).arg(n)
                                    : QStringLiteral("Pendentes\\%1\\GERAL\\geral%2.txt").arg(QString::fromUtf8(cli)).arg(n);
        colunas << QStringLiteral("caminho"), valores << caminho;
        numeracao::EscreverFicheiro(raizDocs + QLatin1Char('/') + caminho.mid(10).replace(QLatin1Char('\\'), QLatin1Char('/')),
                                    caminho.toUtf8());
      }
      if (ExisteCampo(l, nome, QStringLiteral("responsavel"))) colunas << QStringLiteral("responsavel"), valores << kCarla;
      Inserir(l, nome, colunas, valores);
    }
  }
}

// Links by identifier among the rows of one installation: each agenda entry points to the
// previous one and to an account, each account to an entry; an assistant for each entry;
// lines under every header (and one whose header is gone).
inline void Ligacoes(Ligacao& l, const QString& marca) {
  Executar(l, QStringLiteral("update agenda a join (select ID, lag(ID) over (order by ID) p from agenda) x on x.ID = "
                             "a.ID set a.IDActo = x.p"));
  Executar(l, QStringLiteral("update agenda a join (select ID, row_number() over (order by ID) n from agenda) x on "
                             "x.ID = a.ID join (select ID, row_number() over (order by ID desc) n from contas) c on "
                             "c.n = x.n set a.conta = c.ID"));
  Executar(l, QStringLiteral("update contas c join (select ID, row_number() over (order by ID) n from contas) x on "
                             "x.ID = c.ID join (select ID, row_number() over (order by ID desc) n from agenda) a on "
                             "a.n = x.n set c.chave = a.ID"));
  Executar(l, QStringLiteral("insert into agendaassistentes (IDAgenda, assistente) select ID, concat(?, ' ', assunto) "
                             "from agenda"),
           {marca});
  for (const TabelaLinhas& tl : TabelasDeLinhas()) {
    const QString cab = QString::fromLatin1(tl.cabecalho), id = QString::fromLatin1(tl.campoCabecalho);
    const QString texto = ExisteCampo(l, cab, QStringLiteral("descricao")) ? QStringLiteral("descricao") : QStringLiteral("nome");
    Executar(l, QStringLiteral("insert into %1 (%2, descricao) select %3, concat('linha de ', %5) from %4")
                    .arg(CitarNome(QString::fromLatin1(tl.tabela)), CitarNome(QString::fromLatin1(tl.campo)),
                         CitarNome(id), CitarNome(cab), texto));
    Executar(l, QStringLiteral("insert into %1 (%2, descricao) values (9999, ?)")
                    .arg(CitarNome(QString::fromLatin1(tl.tabela)), CitarNome(QString::fromLatin1(tl.campo))),
             {marca + QStringLiteral(" sem cabeçalho")});
  }
}

class JuntarClientesTeste : public numeracao::NumeracaoTeste {
 protected:
  void SetUp() override {
    NumeracaoTeste::SetUp();
    if (HasFatalFailure()) return;
    definicoes.setCaminhoCentral(pasta->path());
    PovoarDestino(ligacao, raiz);
    origem = &NovaInstalacao(QStringLiteral("o rig-em"));
    PovoarOrigem(origem->ligacao, origem->raiz);
    temporaria = pasta->filePath(QStringLiteral("temporaria"));
  }

  // The target: clients 00007 and 00041 (one process each), managers of its own and Ana and
  // Carla (also in the origin, under other identifiers), rows of its own with links among them.
  static void PovoarDestino(Ligacao& l, const QString& raizDocs) {
    Executar(l, QStringLiteral("insert into configescritorio (Nome, TipoNumeracao, DigitosCodCliente, DigitosCodProcesso) values "
                               "('Destino', 1, 5, 4)"));
    for (const QString& g : {QStringLiteral("Zé"), QStringLiteral("Xavier"), kAna, QStringLiteral("Yara"),
                             QStringLiteral("Wilson"), kCarla})
      Inserir(l, QStringLiteral("configadvogados"), {QStringLiteral("Nome")}, {g});
    Executar(l, QStringLiteral("insert into permissoes (AdvogadoID, Modulo, Acesso) select ID, 'destino', 1 from "
                               "configadvogados"));
    Executar(l, QStringLiteral("insert into departamentoslinhas (Advogado, Departamento) values ('Carla', 'Cível'), "
                               "('Ana', 'Origem')"));
    for (const char* c : {"00007", "00041"})
      Inserir(l, QStringLiteral("clientes"), {QStringLiteral("codcliente"), QStringLiteral("nome"), QStringLiteral("gestor")},
              {V(c), QStringLiteral("Destino ") + QString::fromLatin1(c), QStringLiteral("Zé")});
    for (const auto& [p, c] : {std::pair{"00007.0001", "00007"}, std::pair{"00041.0001", "00041"}})
      Inserir(l, QStringLiteral("processos"), {QStringLiteral("codprocesso"), QStringLiteral("codcliente"),
                                               QStringLiteral("responsavel")},
              {V(p), V(c), QStringLiteral("Zé")});
    LinhasCodigos(l, QStringLiteral("destino"),
                  {{"00007", "00007.0001"}, {"00041", nullptr}, {"00041", "00041.0001"}, {nullptr, nullptr}}, raizDocs);
    for (int k = 0; k < 3; ++k)
      Inserir(l, QStringLiteral("agenda"), {QStringLiteral("responsavel"), QStringLiteral("assunto")},
              {QStringLiteral("Zé"), QStringLiteral("destino sem cliente %1").arg(k)});
    Executar(l, QStringLiteral("update agenda set assunto = coalesce(assunto, descricao)"));
    Ligacoes(l, QStringLiteral("destino"));
  }

  // The origin. Ana: clients 0001 and 0003; O'Neil: 0010; Carla: 0002; Bruno-Silva: 0005.
  // Processes: 0001.0012 (Ana), 0001.0013 (Carla: stays behind with its client merged),
  // 0003.0001 and 0003.0002'b (Ana), 0010.0007.A (O'Neil), 0002.0005 (Ana, but its client is
  // Carla's: stays behind), 0005.0001 (Bruno-Silva).
  static void PovoarOrigem(Ligacao& l, const QString& raizDocs) {
    Executar(l, QStringLiteral("insert into configescritorio (Nome, TipoNumeracao, DigitosCodCliente, DigitosCodProcesso) values "
                               "('Origem', 1, 4, 4)"));
    for (const QString& g : {kCarla, kAna, kBruno, kOneil})
      Inserir(l, QStringLiteral("configadvogados"), {QStringLiteral("Nome"), QStringLiteral("Email")},
              {g, g + QStringLiteral("@origem")});
    Executar(l, QStringLiteral("insert into permissoes (AdvogadoID, Modulo, Acesso) select ID, concat('origem ', Nome), "
                               "1 from configadvogados"));
    Executar(l, QStringLiteral("insert into departamentoslinhas (Advogado, Departamento) select Nome, 'Origem' from "
                               "configadvogados"));
    Executar(l, QStringLiteral("insert into departamentoslinhas (Advogado, Departamento) values ('Carla', 'Cível')"));
    const std::pair<const char*, QString> clientes[] = {
        {"0003", kAna}, {"0001", kAna}, {"0010", kOneil}, {"0002", kCarla}, {"0005", kBruno}};
    for (const auto& [c, g] : clientes)
      Inserir(l, QStringLiteral("clientes"), {QStringLiteral("codcliente"), QStringLiteral("nome"), QStringLiteral("gestor")},
              {V(c), QStringLiteral("Origem ") + QString::fromLatin1(c), g});
    const struct {
      const char *processo, *cliente;
      QString responsavel;
    } processos[] = {{"0001.0012", "0001", kAna},   {"0001.0013", "0001", kCarla}, {"0003.0001", "0003", kAna},
                     {"0003.0002'b", "0003", kAna}, {"0010.0007.A", "0010", kOneil}, {"0002.0005", "0002", kAna},
                     {"0005.0001", "0005", kBruno}};
    for (const auto& p : processos)
      Inserir(l, QStringLiteral("processos"), {QStringLiteral("codprocesso"), QStringLiteral("codcliente"),
                                               QStringLiteral("responsavel")},
              {V(p.processo), V(p.cliente), p.responsavel});
    LinhasCodigos(l, QStringLiteral("origem"),
                  {{"0001", "0001.0012"}, {"0001", nullptr}, {"0003", "0003.0001"}, {"0003", "0003.0002'b"},
                   {"0010", "0010.0007.A"}, {"0001", "0001.0013"}, {nullptr, "0001.0012"}, {"0002", "0002.0005"},
                   {"0005", "0005.0001"}, {nullptr, nullptr}, {"9999", nullptr}},
                  raizDocs);
    for (const QString& r : {kAna, kCarla, kOneil})
      Inserir(l, QStringLiteral("agenda"), {QStringLiteral("responsavel"), QStringLiteral("assunto")},
              {r, QStringLiteral("origem sem cliente de ") + r});
    Executar(l, QStringLiteral("update agenda set assunto = coalesce(assunto, descricao)"));
    Ligacoes(l, QStringLiteral("origem"));
    // Folders of the origin: GERAL and every process folder, a folder of no process.
    for (const char* c : {"0001", "0003", "0010", "0002", "0005"})
      numeracao::EscreverFicheiro(raizDocs + QStringLiteral("/%1/GERAL/g.txt").arg(QLatin1String(c)), c);
    for (const auto& p : processos)
      numeracao::EscreverFicheiro(
          raizDocs + QStringLiteral("/%1/%2/p.txt").arg(QLatin1String(p.cliente), QString::fromUtf8(p.processo)),
          p.processo);
    numeracao::EscreverFicheiro(raizDocs + QStringLiteral("/0001/outra/o.txt"), "outra");
  }

  ParametrosJuntarClientes Parametros(const QStringList& gestores = {kAna, kOneil}) const {
    ParametrosJuntarClientes p;
    p.definicoes = definicoes;
    p.bdOrigem = origem->bd;
    p.gestores = gestores;
    p.pastaDocumentos = origem->raiz;
    p.pastaTemporaria = temporaria;
    p.raizDocumentos = raiz;
    p.campoClientes = QStringLiteral("campo6");
    p.campoProcessos = QStringLiteral("campo6");
    return p;
  }

  ResultadoJuntarClientes Correr(const ParametrosJuntarClientes& p) {
    SistemaFicheiros fs;
    return JuntarClientes(ligacao, fs, interacao, p);
  }

  InteracaoTeste interacao;
  numeracao::Instalacao* origem = nullptr;
  QString temporaria;
};

// What a merge of the clients of `gestores` must publish, worked out from the origin's rows:
// a row comes when it holds a code and every code it holds is of a merged record (a client
// of a chosen manager; a process of a chosen responsavel whose client comes), or it is an
// agenda entry of no code of a chosen manager; lines come with their header, assistants
// with their entry. Codes, accounts, notes, the path segments of the codes and the old-code
// column take the new codes.
class Oraculo {
 public:
  Oraculo(const Foto& origem, const QStringList& gestores, const QHash<QString, QString>& clientes,
          const QHash<QString, QString>& processos)
      : o_(origem), g_(gestores.begin(), gestores.end()), c_(clientes), p_(processos) {}

  static int Col(const TabelaFoto& t, const QString& nome) {
    for (int i = 0; i < t.colunas.size(); ++i)
      if (t.colunas[i].compare(nome, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }

  bool Vem(const QString& tabela, const TabelaFoto& t, const QStringList& r) const {
    auto v = [&](const char* c) { const int i = Col(t, QString::fromLatin1(c)); return i < 0 ? kNulo : r[i]; };
    auto tem = [&](const QString& x) { return x != kNulo && !x.isEmpty(); };
    if (tabela == QLatin1String("agendaassistentes")) return Linha(QStringLiteral("agenda"), QStringLiteral("ID"), v("IDAgenda"));
    for (const TabelaLinhas& l : TabelasDeLinhas())
      if (tabela == QLatin1String(l.tabela))
        return Linha(QString::fromLatin1(l.cabecalho), QString::fromLatin1(l.campoCabecalho), v(l.campo));
    const TabelaCodigos* k = TabelaDoCatalogo(tabela);
    if (k == nullptr) return false;
    bool algum = false, todos = true;
    auto ver = [&](const QString& x, const QHash<QString, QString>& mapa) {
      if (!tem(x)) return;
      algum = true;
      todos = todos && mapa.contains(x);
    };
    if (tabela == QLatin1String("popups")) {
      const QString dono = v("tabela");
      if (!tem(v("chave"))) return false;
      return dono == QLatin1String("clientes") ? c_.contains(v("chave"))
             : dono == QLatin1String("processos") ? p_.contains(v("chave"))
                                                  : false;
    }
    if (k->Tem(TipoCodigo::Cliente)) ver(v("codcliente"), c_);
    if (k->Tem(TipoCodigo::Processo)) ver(v("codprocesso"), p_);
    if (k->Tem(TipoCodigo::Conta) && tem(v("codigo"))) {
      algum = true;
      todos = todos && v("codigo").startsWith(QLatin1Char('C')) && c_.contains(v("codigo").mid(1));
    }
    if (!algum) return tabela == QLatin1String("agenda") && g_.contains(v("responsavel"));
    return todos;
  }

  // The rows of a table as the target must hold them, without the identifier and link columns.
  std::vector<QStringList> Publicadas(const QString& tabela) const {
    std::vector<QStringList> r;
    const TabelaFoto& t = o_[tabela];
    for (const QStringList& linha : t.linhas) {
      if (!Vem(tabela, t, linha)) continue;
      QStringList x = linha;
      auto mapear = [&](const char* c, const QHash<QString, QString>& m) {
        const int i = Col(t, QString::fromLatin1(c));
        if (i >= 0 && m.contains(x[i])) x[i] = m.value(x[i]);
      };
      // The old code kept as the record's work code.
      if (tabela == QLatin1String("clientes"))
        x[Col(t, QStringLiteral("campo6"))] = QLatin1Char('z') + x[Col(t, QStringLiteral("codcliente"))];
      if (tabela == QLatin1String("processos"))
        x[Col(t, QStringLiteral("campo6"))] = QLatin1Char('z') + x[Col(t, QStringLiteral("codprocesso"))];
      const TabelaCodigos* k = TabelaDoCatalogo(tabela);
      if (k && k->Tem(TipoCodigo::Cliente)) mapear("codcliente", c_);
      if (k && k->Tem(TipoCodigo::Processo)) mapear("codprocesso", p_);
      if (tabela == QLatin1String("contasc")) {
        QString& c = x[Col(t, QStringLiteral("codigo"))];
        if (c != kNulo) c = QLatin1Char('C') + c_.value(c.mid(1), c.mid(1));
      }
      if (tabela == QLatin1String("popups"))
        mapear("chave", x[Col(t, QStringLiteral("tabela"))] == QLatin1String("clientes") ? c_ : p_);
      if (tabela == QLatin1String("arqdoc")) {
        QString& c = x[Col(t, QStringLiteral("caminho"))];
        if (c.startsWith(QStringLiteral("Pendentes\\"))) {
          QStringList s = c.split(QLatin1Char('\\'));
          if (s.size() > 3 && p_.contains(s[2])) s[2] = p_.value(s[2]);
          s[1] = c_.value(s[1], s[1]);
          c = s.join(QLatin1Char('\\'));
        }
      }
      r.push_back(SemIdentificadores(tabela, t, x));
    }
    return r;
  }

  // A row without its identifier and link columns (they are renumbered).
  static QStringList SemIdentificadores(const QString& tabela, const TabelaFoto& t, QStringList x) {
    static const QStringList ids = {QStringLiteral("ID"), QStringLiteral("AvencaID"), QStringLiteral("IDActo"),
                                    QStringLiteral("conta"), QStringLiteral("chave"), QStringLiteral("IDAgenda"),
                                    QStringLiteral("PlanoID"), QStringLiteral("codcredor")};
    for (int i = t.colunas.size() - 1; i >= 0; --i)
      if (ids.contains(t.colunas[i], Qt::CaseInsensitive) &&
          !(tabela == QLatin1String("popups") && t.colunas[i] == QLatin1String("chave")))
        x.removeAt(i);
    return x;
  }

 private:
  bool Linha(const QString& cab, const QString& id, const QString& valor) const {
    const TabelaFoto& h = o_[cab];
    for (const QStringList& hr : h.linhas)
      if (hr[Col(h, id)] == valor && Vem(cab, h, hr)) return true;
    return false;
  }

  const Foto& o_;
  QSet<QString> g_;
  QHash<QString, QString> c_, p_;
};

// A whole table without identifier and link columns, sorted.
inline std::vector<QStringList> SemIds(const Foto& f, const QString& tabela) {
  const TabelaFoto& t = f[tabela];
  std::vector<QStringList> r;
  for (const QStringList& l : t.linhas) r.push_back(Oraculo::SemIdentificadores(tabela, t, l));
  std::sort(r.begin(), r.end());
  return r;
}

// A database without the merge's work tables.
inline Foto SemTrabalho(Foto f) {
  for (auto it = f.begin(); it != f.end();)
    it = it.key().startsWith(QLatin1String("tmp")) ? f.erase(it) : std::next(it);
  return f;
}

}  // namespace tabrivo::teste::juntarclientes
