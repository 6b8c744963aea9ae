/*
 * Builds, for every base table of the source, the two SQL conditions of the split: novo, the rows
 * the new database takes, and sai, the rows that leave the source. Construtor decides table by
 * table: a line table follows its header, a code table follows its client, account, process, note
 * key or manager columns, and any other table is copied whole and never cut. Code columns are
 * compared with the chosen sets, which are subqueries over the plan's tables or over the source
 * itself, after each column is brought to the collation of clientes.codcliente or
 * processos.codprocesso. A row that holds no code passes novo but not sai, so it ends up in both
 * databases.
 */
#include "maintenance/SepararRegras.h"

#include <QSqlQuery>

#include "maintenance/CatalogoCodigos.h"
#include "maintenance/ColacaoCodigos.h"

namespace tabrivo::separar {

namespace {

// Conditions that are always true and always false, used for tables with no rule and for the
// "both" condition of clientes and processos.
const QString kVerdade = QStringLiteral("1=1");
const QString kFalso = QStringLiteral("1=0");

Sql Texto(const QString& t) { return Sql{t, {}}; }

// Whether a row goes to the new database, and whether it holds no code at all (it stays
// in both), as conditions on the row under `alias`.
struct Destino {
  Sql vai;
  Sql ambos;
};

// Reads the collations of the two code columns once, and lists each table's columns at most once
// through campos_, so one instance should serve all the tables of a run.
class Construtor {
 public:
  Construtor(Ligacao& l, const Conjuntos& c) : l_(l), c_(c) {
    planoCli_ = LerColacao(l, QStringLiteral("clientes"), QStringLiteral("codcliente"));
    planoPro_ = LerColacao(l, QStringLiteral("processos"), QStringLiteral("codprocesso"));
  }

  // The column as the table spells it; empty when the table lacks it.
  QString Coluna(const QString& tabela, const QString& campo) {
    if (!campos_.contains(tabela)) campos_.insert(tabela, ListarCampos(l_, tabela));
    for (const QString& c : campos_.value(tabela))
      if (c.compare(campo, Qt::CaseInsensitive) == 0) return c;
    return QString();
  }

  // "a.col is not null and a.col in (set)", the column brought to the set's collation.
  Sql Em(const QString& tabela, const QString& alias, const QString& campo, const Sql& conjunto,
         const Colacao& plano, const QString& prefixo = QString()) {
    const QString expr = alias + QLatin1Char('.') + CitarNome(campo);
    // The column is compared in the collation of its code's own column (clientes or processos), so
    // a table with a different collation still matches the set.
    const QString comparado = ComoPlano(expr, LerColacao(l_, tabela, campo), plano);
    Sql s;
    s << QStringLiteral("(") << expr << QStringLiteral(" is not null and ") << comparado;
    // With a prefix, each set code is prefixed before the comparison: with "C", the client "123"
    // matches the account "C123".
    if (prefixo.isEmpty())
      s << QStringLiteral(" in (") << conjunto << QStringLiteral("))");
    else
      s << QStringLiteral(" in (select concat('") << prefixo << QStringLiteral("', x.codcliente) from (")
        << conjunto << QStringLiteral(") x))");
    return s;
  }

  Sql Nulo(const QString& alias, const QString& campo) {
    return Texto(alias + QLatin1Char('.') + CitarNome(campo) + QStringLiteral(" is null"));
  }

  Sql Gestores(const QString& alias, const QString& campo) {
    const QString expr = alias + QLatin1Char('.') + CitarNome(campo);
    Sql s;
    s << QStringLiteral("(") << expr << QStringLiteral(" is not null and ") << expr << QStringLiteral(" in ")
      << ListaGestores(c_.gestores) << QStringLiteral(")");
    return s;
  }

  // The destination of a row of a code table; false when the table is not one (or has
  // none of its code columns).
  bool DestinoCodigos(const QString& tabela, const QString& alias, Destino& d) {
    const QString nome = tabela.toLower();
    // A manager row goes when its name is a chosen manager; a row with no name stays in both.
    if (nome == QLatin1String("configadvogados")) {
      const QString n = Coluna(tabela, QStringLiteral("nome"));
      if (n.isEmpty()) return false;
      d = {Gestores(alias, n), Nulo(alias, n)};
      return true;
    }
    const TabelaCodigos* t = TabelaDoCatalogo(tabela);
    if (t == nullptr) return false;
    QString cli, pro, cta, chave, tab;
    // When several columns share one code type, the last found in the catalogue is used; path
    // columns play no part.
    for (const ColunaCodigo& col : t->colunas) {
      const QString c = Coluna(tabela, QString::fromLatin1(col.campo));
      if (c.isEmpty()) continue;
      switch (col.tipo) {
        case TipoCodigo::Cliente: cli = c; break;
        case TipoCodigo::Processo: pro = c; break;
        case TipoCodigo::Conta: cta = c; break;
        case TipoCodigo::Nota: chave = c; break;
        case TipoCodigo::Caminho: break;
      }
    }
    if (nome == QLatin1String("clientes")) {
      if (cli.isEmpty()) return false;
      // Clientes and processos never stay in both: a row with a null code neither goes nor is
      // copied.
      d = {Em(tabela, alias, cli, c_.clientes, planoCli_), Texto(kFalso)};
      return true;
    }
    if (nome == QLatin1String("processos")) {
      if (pro.isEmpty()) return false;
      d = {Em(tabela, alias, pro, c_.processos, planoPro_), Texto(kFalso)};
      return true;
    }
    if (!chave.isEmpty()) {
      const QString tb = Coluna(tabela, QStringLiteral("tabela"));
      if (tb.isEmpty()) return false;
      // coalesce: a note without tabela belongs to no record, and the condition stays true or false.
      const QString e = QStringLiteral("coalesce(") + alias + QLatin1Char('.') + CitarNome(tb) + QStringLiteral(", '')");
      Sql vai;
      vai << QStringLiteral("((") << e << QStringLiteral(" = 'clientes' and ")
          << Em(tabela, alias, chave, c_.clientes, planoCli_) << QStringLiteral(") or (") << e
          << QStringLiteral(" = 'processos' and ") << Em(tabela, alias, chave, c_.processos, planoPro_)
          << QStringLiteral("))");
      Sql ambos;
      ambos << QStringLiteral("not (") << e << QStringLiteral(" in ('clientes', 'processos') and ")
            << alias << QStringLiteral(".") << CitarNome(chave) << QStringLiteral(" is not null)");
      d = {vai, ambos};
      return true;
    }
    // The client (or its account) decides; without it, the process; an agenda entry with
    // neither goes with its responsavel. Each level counts only where those before it are
    // null; a row null at every level holds no code and stays in both.
    std::vector<std::pair<Sql, Sql>> niveis;  // (the row goes, the level is null)
    // The client column wins over the account column; the account counts only when the table has
    // no client column.
    if (!cli.isEmpty())
      niveis.emplace_back(Em(tabela, alias, cli, c_.clientes, planoCli_), Nulo(alias, cli));
    else if (!cta.isEmpty())
      niveis.emplace_back(Em(tabela, alias, cta, c_.clientes, planoCli_, QStringLiteral("C")), Nulo(alias, cta));
    if (!pro.isEmpty()) niveis.emplace_back(Em(tabela, alias, pro, c_.processos, planoPro_), Nulo(alias, pro));
    const QString resp =
        nome == QLatin1String("agenda") ? Coluna(tabela, QStringLiteral("responsavel")) : QString();
    if (!resp.isEmpty()) niveis.emplace_back(Gestores(alias, resp), Nulo(alias, resp));
    if (niveis.empty()) return false;
    Sql vai, ambos, antesNulos;
    vai << QStringLiteral("(");
    ambos << QStringLiteral("(");
    // With client and process levels, vai becomes ((cli in set) or (cli is null and pro in set))
    // and ambos (cli is null and pro is null).
    for (size_t k = 0; k < niveis.size(); ++k) {
      const auto& [nivel, nulo] = niveis[k];
      if (k > 0) {
        vai << QStringLiteral(" or ");
        ambos << QStringLiteral(" and ");
      }
      vai << QStringLiteral("(") << antesNulos << nivel << QStringLiteral(")");
      ambos << nulo;
      antesNulos << nulo << QStringLiteral(" and ");
    }
    vai << QStringLiteral(")");
    ambos << QStringLiteral(")");
    d = {vai, ambos};
    return true;
  }

  // A line goes where its header goes; a line whose header is gone, or shared by a header
  // that goes and one that stays, stays in both.
  bool RegraLinhas(const QString& tabela, RegraTabela& r) {
    for (const TabelaLinhas& tl : TabelasDeLinhas()) {
      if (tabela.compare(QLatin1String(tl.tabela), Qt::CaseInsensitive) != 0) continue;
      const QString cab = QString::fromLatin1(tl.cabecalho);
      const QString campo = Coluna(tabela, QString::fromLatin1(tl.campo));
      const QString id = Coluna(cab, QString::fromLatin1(tl.campoCabecalho));
      Destino h;
      // A header without a usable rule makes this false, and Regra then judges the line table by
      // its own columns.
      if (campo.isEmpty() || id.isEmpty() || !DestinoCodigos(cab, QStringLiteral("h"), h)) return false;
      const QString liga = QStringLiteral("select 1 from ") + CitarNome(cab) + QStringLiteral(" h where h.") +
                           CitarNome(id) + QStringLiteral(" = t.") + CitarNome(campo);
      r.tabela = tabela;
      r.novo = Sql{};
      // A line goes to the new database when its link is null, its header is gone, or any matching
      // header goes or stays in both.
      r.novo << QStringLiteral("(t.") << CitarNome(campo) << QStringLiteral(" is null or not exists (") << liga
             << QStringLiteral(") or exists (") << liga << QStringLiteral(" and (") << h.vai << QStringLiteral(" or ")
             << h.ambos << QStringLiteral(")))");
      r.sai = Sql{};
      // A line leaves the source only when some header goes and none stays; a line shared by a
      // header that goes and one that stays passes novo but not sai.
      r.sai << QStringLiteral("(exists (") << liga << QStringLiteral(" and ") << h.vai
            << QStringLiteral(") and not exists (") << liga << QStringLiteral(" and not ") << h.vai
            << QStringLiteral("))");
      return true;
    }
    return false;
  }

  RegraTabela Regra(const QString& tabela) {
    RegraTabela r;
    // Line rules come first, then code columns; a table with neither goes whole to the new
    // database and nothing leaves the source.
    if (RegraLinhas(tabela, r)) return r;
    r.tabela = tabela;
    Destino d;
    if (!DestinoCodigos(tabela, QStringLiteral("t"), d)) {
      r.novo = Texto(kVerdade);
      r.sai = Texto(kFalso);
      return r;
    }
    // The new database takes the rows that go and the rows that hold no code; the source loses
    // only those that go.
    r.novo << QStringLiteral("(") << d.vai << QStringLiteral(" or ") << d.ambos << QStringLiteral(")");
    r.sai = d.vai;
    return r;
  }

 private:
  Ligacao& l_;
  const Conjuntos& c_;
  Colacao planoCli_, planoPro_;
  QHash<QString, QStringList> campos_;
};

}  // namespace

// Sets read from the plan's work tables, whose names are passed in.
Conjuntos ConjuntosDoPlano(const QString& tabelaClientes, const QString& tabelaProcessos,
                           const QStringList& gestores) {
  return {Texto(QStringLiteral("select codcliente from ") + CitarNome(tabelaClientes)),
          Texto(QStringLiteral("select codprocesso from ") + CitarNome(tabelaProcessos)), gestores};
}

// Sets computed from the source itself: the chosen managers' clients, and the processes of those
// clients.
Conjuntos ConjuntosDaOrigem(const QStringList& gestores) {
  Sql clientes;
  clientes << QStringLiteral("select codcliente from clientes where gestor in ") << ListaGestores(gestores);
  Sql processos;
  processos << QStringLiteral("select codprocesso from processos where codcliente in (") << clientes
            << QStringLiteral(")");
  return {clientes, processos, gestores};
}

Sql ListaGestores(const QStringList& gestores) {
  Sql s;
  // Two managers give "?,?," and then "(?,?)"; no managers give "(null)", which no value matches.
  s.texto = QStringLiteral("(") + QStringLiteral("?,").repeated(gestores.size());
  if (gestores.isEmpty())
    s.texto += QStringLiteral("null)");
  else
    s.texto.back() = QLatin1Char(')');
  for (const QString& g : gestores) s.valores << g;
  return s;
}

std::vector<RegraTabela> RegrasSeparacao(Ligacao& origem, const Conjuntos& c, const QSet<QString>& excluir) {
  QStringList tabelas;
  {
    QSqlQuery q = Executar(origem, QStringLiteral("select table_name from information_schema.tables where "
                                                  "table_schema = database() and table_type = 'BASE TABLE' "
                                                  "order by table_name"));
    while (q.next()) tabelas << q.value(0).toString();
  }
  Construtor k(origem, c);
  std::vector<RegraTabela> regras;
  for (const QString& t : tabelas)
    if (!excluir.contains(t.toLower())) regras.push_back(k.Regra(t));
  return regras;
}

const QStringList& TabelasResponsavel() {
  static const QStringList t = {QStringLiteral("contas"), QStringLiteral("agenda"), QStringLiteral("processos"),
                                QStringLiteral("planos"), QStringLiteral("avencas")};
  return t;
}

}  // namespace tabrivo::separar
