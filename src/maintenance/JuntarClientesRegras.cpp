#include <QHash>

#include "maintenance/CatalogoCodigos.h"
#include "maintenance/JuntarClientesInterno.h"

// Which rows of the origin are merged. Every row follows its record: a row that holds a code
// of a client or process that stays behind stays behind too, so no published row carries a
// code that no record of the target holds. An empty code is no code, as for the product.

namespace tabrivo::juntarclientes::interno {

QStringList TabelasJuntadas() {
  QStringList r;
  for (const TabelaCodigos& t : CatalogoCodigos()) r << t.Nome();
  for (const TabelaLinhas& l : TabelasDeLinhas()) r << QString::fromLatin1(l.tabela);
  r << QStringLiteral("agendaassistentes");
  return r;
}

const std::vector<LigacaoId>& LigacoesIdentificadores() {
  static const std::vector<LigacaoId> ligacoes = [] {
    std::vector<LigacaoId> r = {
        {QStringLiteral("agenda"), QStringLiteral("IDActo"), QStringLiteral("agenda"), QStringLiteral("ID")},
        {QStringLiteral("agenda"), QStringLiteral("conta"), QStringLiteral("contas"), QStringLiteral("ID")},
        {QStringLiteral("contas"), QStringLiteral("chave"), QStringLiteral("agenda"), QStringLiteral("ID")},
        {QStringLiteral("agendaassistentes"), QStringLiteral("IDAgenda"), QStringLiteral("agenda"),
         QStringLiteral("ID")},
    };
    for (const TabelaLinhas& l : TabelasDeLinhas())
      r.push_back({QString::fromLatin1(l.tabela), QString::fromLatin1(l.campo), QString::fromLatin1(l.cabecalho),
                   QString::fromLatin1(l.campoCabecalho)});
    return r;
  }();
  return ligacoes;
}

namespace {

Sql Texto(const QString& t) { return Sql{t, {}}; }

class Construtor {
 public:
  Construtor(Ligacao& origem, const QString& bd, const Conjuntos& c, const QStringList& gestores)
      : l_(origem), bd_(bd), c_(c), gestores_(gestores) {}

  // The joins the rule of alias t needs, and the new codes they give (see RegraTabela).
  QString juncoes_;
  QHash<QString, QString> novos_;

  // The column as the origin table spells it; empty when the table lacks it.
  QString Coluna(const QString& tabela, const QString& campo) {
    if (!campos_.contains(tabela)) campos_.insert(tabela, ListarColunas(l_, tabela));
    for (const QString& c : campos_.value(tabela))
      if (c.compare(campo, Qt::CaseInsensitive) == 0) return c;
    return QString();
  }

  // "expr in (set)", the value brought to the set's collation.
  Sql Em(const QString& tabela, const QString& campo, const QString& expr, const Sql& conjunto, const Colacao& co) {
    Sql s;
    s << QStringLiteral("(") << ComoPlano(expr, LerColacao(l_, tabela, campo), co) << QStringLiteral(" in (")
      << conjunto << QStringLiteral("))");
    return s;
  }

  static QString Tem(const QString& expr) {
    return QStringLiteral("(") + expr + QStringLiteral(" is not null and ") + expr + QStringLiteral(" <> '')");
  }

  // A row of a code table under alias a: merged when it holds a code and every code it
  // holds is merged. False when the table holds none of its code columns.
  bool Codigos(const QString& tabela, const QString& a, Sql& regra) {
    const TabelaCodigos* t = TabelaDoCatalogo(tabela);
    if (t == nullptr) return false;
    QStringList algum;
    Sql todos;
    todos << QStringLiteral("1=1");
    for (const ColunaCodigo& col : t->colunas) {
      const QString c = Coluna(tabela, QString::fromLatin1(col.campo));
      if (c.isEmpty() || col.tipo == TipoCodigo::Caminho) continue;
      const QString expr = a + QLatin1Char('.') + CitarNome(c);
      Sql dentro;
      switch (col.tipo) {
        case TipoCodigo::Cliente:
        case TipoCodigo::Processo: {
          const bool cliente = col.tipo == TipoCodigo::Cliente;
          const QString mapa = cliente ? c_.mapaClientes : c_.mapaProcessos;
          const Colacao& co = cliente ? c_.colacaoClientes : c_.colacaoProcessos;
          if (a == QLatin1String("t") && !mapa.isEmpty()) {
            // The row's own code looked up once in the mapping: the join says whether it
            // is merged and gives its new code.
            const QString j = QStringLiteral("j%1").arg(novos_.size() + 1);
            const QString antigo = cliente ? QStringLiteral(".codcliente1") : QStringLiteral(".codprocesso1");
            juncoes_ += QStringLiteral(" left join ") + mapa + QLatin1Char(' ') + j + QStringLiteral(" on ") + j +
                        antigo + QStringLiteral(" = ") + ComoPlano(expr, LerColacao(l_, tabela, c), co);
            novos_.insert(c.toLower(), j + (cliente ? QStringLiteral(".codcliente2") : QStringLiteral(".codprocesso2")));
            dentro = Texto(QStringLiteral("(") + j + antigo + QStringLiteral(" is not null)"));
          } else {
            dentro = Em(tabela, c, expr, cliente ? c_.clientes : c_.processos, co);
          }
          break;
        }
        case TipoCodigo::Conta:
          dentro << QStringLiteral("(left(") << expr << QStringLiteral(", 1) = 'C' and ")
                 << Em(tabela, c, QStringLiteral("substring(") + expr + QStringLiteral(", 2)"), c_.clientes,
                       c_.colacaoClientes)
                 << QStringLiteral(")");
          break;
        case TipoCodigo::Nota: {
          const QString tb = Coluna(tabela, QStringLiteral("tabela"));
          if (tb.isEmpty()) continue;
          const QString dono = QStringLiteral("coalesce(") + a + QLatin1Char('.') + CitarNome(tb) +
                               QStringLiteral(", '')");
          dentro << QStringLiteral("((") << dono << QStringLiteral(" = 'clientes' and ")
                 << Em(tabela, c, expr, c_.clientes, c_.colacaoClientes) << QStringLiteral(") or (") << dono
                 << QStringLiteral(" = 'processos' and ") << Em(tabela, c, expr, c_.processos, c_.colacaoProcessos)
                 << QStringLiteral("))");
          break;
        }
        case TipoCodigo::Caminho:
          break;
      }
      algum << Tem(expr);
      todos << QStringLiteral(" and (not ") << Tem(expr) << QStringLiteral(" or ") << dentro << QStringLiteral(")");
    }
    if (algum.isEmpty()) return false;
    regra = Sql{};
    regra << QStringLiteral("((") << algum.join(QStringLiteral(" or ")) << QStringLiteral(") and ") << todos
          << QStringLiteral(")");
    // A chosen manager's own agenda entries, of no client and no process.
    if (tabela.compare(QLatin1String("agenda"), Qt::CaseInsensitive) == 0) {
      const QString resp = Coluna(tabela, QStringLiteral("responsavel"));
      if (!resp.isEmpty()) {
        Sql proprio;
        proprio << QStringLiteral("(not (") << algum.join(QStringLiteral(" or ")) << QStringLiteral(") and ") << a
                << QStringLiteral(".") << CitarNome(resp) << QStringLiteral(" in ") << separar::ListaGestores(gestores_)
                << QStringLiteral(")");
        Sql r;
        r << QStringLiteral("(") << regra << QStringLiteral(" or ") << proprio << QStringLiteral(")");
        regra = r;
      }
    }
    return true;
  }

  // A row that hangs on a header by its identifier: merged when its header is.
  bool Linha(const QString& tabela, Sql& regra) {
    for (const LigacaoId& g : LigacoesIdentificadores()) {
      if (g.tabela.compare(tabela, Qt::CaseInsensitive) != 0) continue;
      // agenda's own links are not what places its rows.
      if (TabelaDoCatalogo(tabela) != nullptr) return false;
      const QString campo = Coluna(tabela, g.campo), id = Coluna(g.alvo, g.campoAlvo);
      Sql cab;
      if (campo.isEmpty() || id.isEmpty() || !Codigos(g.alvo, QStringLiteral("h"), cab)) {
        regra = Texto(QStringLiteral("1=0"));
        return true;
      }
      regra = Sql{};
      regra << QStringLiteral("exists (select 1 from ") << bd_ << QStringLiteral(".") << CitarNome(g.alvo)
            << QStringLiteral(" h where h.") << CitarNome(id) << QStringLiteral(" = t.") << CitarNome(campo)
            << QStringLiteral(" and ") << cab << QStringLiteral(")");
      return true;
    }
    return false;
  }

 private:
  Ligacao& l_;
  QString bd_;
  const Conjuntos& c_;
  QStringList gestores_;
  QHash<QString, QStringList> campos_;
};

}  // namespace

RegraTabela RegraJuntar(Ligacao& origem, const QString& bd, const QString& tabela, const Conjuntos& c,
                        const QStringList& gestores) {
  Construtor k(origem, bd, c, gestores);
  RegraTabela r{tabela, {}};
  if (k.Linha(tabela, r.condicao)) return r;
  if (!k.Codigos(tabela, QStringLiteral("t"), r.condicao)) {
    r.condicao = Texto(QStringLiteral("1=0"));
    return r;
  }
  r.juncoes = k.juncoes_;
  r.novos = k.novos_;
  return r;
}

}  // namespace tabrivo::juntarclientes::interno
