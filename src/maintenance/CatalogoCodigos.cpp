/*
 * Holds the one catalogue of tables that store client or process codes and derives from it the
 * ordered lists the maintenance tools walk. These are the per-owner column lists for renaming, the
 * tables a moved process carries along, and the tables of each original list. The catalogue and
 * the line-table list are function-local statics, built on first call and returned by reference,
 * so the pointers handed out by TabelaDoCatalogo, TabelasProcessoMovido and TabelasDaLista stay
 * valid for the program's life. The rest reads the live schema to bound a code's length, lists
 * existing tables, and deletes given clients' rows, line tables before their headers.
 */
#include "maintenance/CatalogoCodigos.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

#include "foundation/ErroTabrivo.h"
#include "foundation/modADO.h"

namespace tabrivo {

namespace {

using T = TipoCodigo;

// Compact builders for the table below.
ColunaCodigo Cli(int ordem) { return {"codcliente", T::Cliente, ordem, 0}; }
// Cli places the column only in the client renaming list and Pro only in the process list; the
// other place is always 0.
ColunaCodigo Pro(int ordem) { return {"codprocesso", T::Processo, 0, ordem}; }

}  // namespace

// Answered through Coluna, so it costs a linear scan of the table's few columns.
bool TabelaCodigos::Tem(TipoCodigo tipo) const { return Coluna(tipo) != nullptr; }

// Returns the first column of that kind; every entry in the catalogue has at most one column per
// kind, so the first is the only one.
const ColunaCodigo* TabelaCodigos::Coluna(TipoCodigo tipo) const {
  for (const ColunaCodigo& c : colunas)
    if (c.tipo == tipo) return &c;
  return nullptr;
}

// The static is initialised once, on the first call, and the returned reference and pointers into
// it stay valid afterwards.
const std::vector<TabelaCodigos>& CatalogoCodigos() {
  // Short aliases for the ListaCodigos bits, OR-ed together in the listas field of each entry
  // below.
  constexpr unsigned RC = kListaRenomearCliente, RP = kListaRenomearProcesso, J = kListaJuntarProcessos,
                     CC = kListaCompactarCliente;
  // table, code columns (place in the client / process renaming lists), lists, place in the
  // process merge's list, place in the compaction's client list.
  static const std::vector<TabelaCodigos> catalogo = {
      {"clientes", {Cli(1)}, RC, 0, 0},
      {"processos", {Pro(18), Cli(15)}, RC | RP | J, 1, 0},
      {"agenda", {Cli(2), Pro(1)}, RC | RP | J | CC, 2, 1},
      {"arqdoc",
       {Cli(3), Pro(2), {"caminho", T::Caminho, 4, 3}},
       RC | RP | J | CC,
       5,
       3},
      {"avencas", {Cli(5)}, RC, 0, 0},
      {"contas", {Cli(6), Pro(4)}, RC | RP | J | CC, 3, 2},
      // codigo is the client's account: "C" followed by its code.
      {"contasc", {Pro(5), {"codigo", T::Conta, 0, 0}}, RP | J, 6, 0},
      {"checklist", {Cli(7), Pro(6)}, RC | RP, 0, 0},
      {"clientesassociados", {Cli(8)}, RC | CC, 0, 5},
      {"clientescontactos", {Cli(9)}, RC | CC, 0, 6},
      {"credores", {Pro(7)}, RP | J, 7, 0},
      {"documentos", {Cli(10)}, RC | CC, 0, 4},
      {"documentoslinhas", {Pro(8)}, RP | J, 8, 0},
      {"documentosflinhas", {Pro(9)}, RP, 0, 0},
      {"ficheiros", {Cli(11), Pro(10)}, RC | RP, 0, 0},
      {"inventario", {Pro(11)}, RP | J, 9, 0},
      {"logs", {Cli(12), Pro(12)}, RC | RP | J | CC, 10, 7},
      {"negocios", {Pro(13)}, RP, 0, 0},
      {"notificacoes", {Cli(13), Pro(14)}, RC | RP, 0, 0},
      {"orgaosinsolvencia", {Pro(15)}, RP, 0, 0},
      {"outros", {Pro(16)}, RP | J, 4, 0},
      // In none of the renaming lists, yet a plan belongs to its client and process.
      {"planos", {Cli(0), Pro(0)}, J | CC, 11, 8},
      {"popups", {{"chave", T::Nota, 14, 17}}, RC | RP, 0, 0},
  };
  // Returned by reference; callers keep pointers to its entries.
  return catalogo;
}

// Linear, case-insensitive search over the catalogue's names; a table absent from the catalogue,
// such as a line table, yields nullptr.
const TabelaCodigos* TabelaDoCatalogo(const QString& tabela) {
  for (const TabelaCodigos& t : CatalogoCodigos())
    if (tabela.compare(QLatin1String(t.tabela), Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

// Each entry links a line table's column to its header's identifier: planoslinhas.PlanoID matches
// planos.id, so a line goes wherever its planos row goes.
const std::vector<TabelaLinhas>& TabelasDeLinhas() {
  static const std::vector<TabelaLinhas> linhas = {
      {"planoslinhas", "PlanoID", "planos", "id"},
      {"avencaslinhas", "AvencaID", "avencas", "AvencaID"},
      {"credoresinventario", "codcredor", "credores", "id"},
  };
  return linhas;
}

namespace {

// The columns of one owner's list in their order; the columns added since go right before
// the owner's own table, which changes last.
std::vector<CampoCodigo> Campos(bool cliente) {
  // The place is a double so that columns with place 0 can sort between two integer places.
  struct Entrada {
    double ordem;
    CampoCodigo campo;
  };
  std::vector<Entrada> r;
  // Highest place found among the owner's columns; it is the owner table's own column.
  int ultima = 0;
  for (const TabelaCodigos& t : CatalogoCodigos())
    for (const ColunaCodigo& c : t.colunas) {
      // The client list takes every column that is not a process code (client, path, note and
      // account). The process list takes the process, path and note columns.
      const bool doDono = cliente ? c.tipo != T::Processo : c.tipo != T::Cliente && c.tipo != T::Conta;
      if (!doDono) continue;
      const int ordem = cliente ? c.ordemCliente : c.ordemProcesso;
      ultima = std::max(ultima, ordem);
      r.push_back({static_cast<double>(ordem), {t.tabela, c.campo, c.tipo}});
    }
  for (Entrada& e : r)
    if (e.ordem == 0) e.ordem = ultima - 0.5;
  // Stable, so ties keep catalogue order: of the two 14.5 entries, contasc comes before planos.
  std::stable_sort(r.begin(), r.end(), [](const Entrada& a, const Entrada& b) { return a.ordem < b.ordem; });
  std::vector<CampoCodigo> campos;
  campos.reserve(r.size());
  for (const Entrada& e : r) campos.push_back(e.campo);
  return campos;
}

}  // namespace

std::vector<CampoCodigo> CamposCodigoCliente() { return Campos(true); }
std::vector<CampoCodigo> CamposCodigoProcesso() { return Campos(false); }

// Only tables with a process column qualify, so popups (note key only), clientes and avencas are
// left out.
std::vector<const TabelaCodigos*> TabelasProcessoMovido() {
  std::vector<const TabelaCodigos*> r;
  for (const TabelaCodigos& t : CatalogoCodigos())
    if (t.Tem(T::Processo)) r.push_back(&t);
  std::stable_sort(r.begin(), r.end(), [](const TabelaCodigos* a, const TabelaCodigos* b) {
    // A place of 0 is read as 1000, so tables outside the merge's list follow it in catalogue
    // order, e.g. checklist, documentosflinhas, ficheiros.
    const int x = a->ordemJuntar == 0 ? 1000 : a->ordemJuntar, y = b->ordemJuntar == 0 ? 1000 : b->ordemJuntar;
    return x < y;
  });
  return r;
}

// Membership is the table's bit for the list; the sort key is ordemJuntar or ordemCompactar. For
// the two renaming lists every key is 0, so the stable sort leaves catalogue order.
std::vector<const TabelaCodigos*> TabelasDaLista(ListaCodigos lista) {
  auto ordem = [lista](const TabelaCodigos* t) {
    if (lista == kListaJuntarProcessos) return t->ordemJuntar;
    if (lista == kListaCompactarCliente) return t->ordemCompactar;
    return 0;
  };
  std::vector<const TabelaCodigos*> r;
  for (const TabelaCodigos& t : CatalogoCodigos())
    if ((t.listas & lista) != 0) r.push_back(&t);
  std::stable_sort(r.begin(), r.end(),
                   [&](const TabelaCodigos* a, const TabelaCodigos* b) { return ordem(a) < ordem(b); });
  return r;
}

// Loads every length-limited column of the current database, keyed "table.column" in lower case.
// It then keeps the smallest usable length among catalogue columns of the asked kind, plus the
// note keys, which hold both kinds.
int ComprimentoMaximoCodigo(Ligacao& ligacao, TipoCodigo tipo) {
  QHash<QString, int> comprimentos;  // "table.column" (lower case) -> characters
  QSqlQuery q = Executar(ligacao, QStringLiteral("select lower(table_name), lower(column_name), character_maximum_length "
                                                 "from information_schema.columns where table_schema = database() and "
                                                 "character_maximum_length is not null"));
  while (q.next())
    comprimentos.insert(q.value(0).toString() + QLatin1Char('.') + q.value(1).toString(), q.value(2).toInt());
  int minimo = 0;
  for (const TabelaCodigos& t : CatalogoCodigos())
    for (const ColunaCodigo& c : t.colunas) {
      int folga = 0;  // characters the column holds besides the code
      // An account stores "C" + client code, so a client code gets one character less:
      // contasc.codigo of varchar(20) allows 19. Path columns are never counted.
      if (c.tipo == TipoCodigo::Conta && tipo == TipoCodigo::Cliente)
        folga = 1;
      else if (c.tipo != tipo && c.tipo != TipoCodigo::Nota)
        continue;
      const auto it = comprimentos.constFind(t.Nome() + QLatin1Char('.') + QString::fromLatin1(c.campo).toLower());
      // Skips columns that are absent or not limited text, and columns too short to hold even the
      // extra character.
      if (it == comprimentos.cend() || *it <= folga) continue;
      const int n = *it - folga;
      // A minimo of 0 means no column was counted yet, and it is also the result when none is.
      if (minimo == 0 || n < minimo) minimo = n;
    }
  return minimo;
}

void VerificarComprimentoCodigo(const QString& codigo, int maximo) {
  // Counts code points, so a character outside the Basic Multilingual Plane counts once, not as
  // two UTF-16 units.
  const qsizetype n = codigo.toUcs4().size();
  if (maximo > 0 && n > maximo)
    throw ErroTabrivo(QStringLiteral("O código \"%1\" tem %2 caracteres e não cabe nas colunas de códigos da base de "
                                     "dados (máximo %3).")
                          .arg(codigo)
                          .arg(n)
                          .arg(maximo));
}

// clientes and processos name work tables listing the codes to delete; both are quoted before
// being spliced into the statements.
void ApagarClientes(Ligacao& ligacao, const QString& clientes, const QString& processos) {
  const QString cli = CitarNome(clientes), pro = CitarNome(processos);
  const QSet<QString> existentes = TabelasExistentes(ligacao);
  // The lines first, while their headers are still there to tell whose they are.
  for (const TabelaLinhas& l : TabelasDeLinhas()) {
    const TabelaCodigos* cab = TabelaDoCatalogo(QString::fromLatin1(l.cabecalho));
    // Skips a line table whose header is not in the catalogue or which the installation lacks.
    if (cab == nullptr || !existentes.contains(QString::fromLatin1(l.tabela))) continue;
    QStringList dono;
    if (cab->Tem(TipoCodigo::Cliente))
      dono << QStringLiteral("h.codcliente in (select codcliente from ") + cli + QLatin1Char(')');
    if (cab->Tem(TipoCodigo::Processo))
      dono << QStringLiteral("h.codprocesso in (select codprocesso from ") + pro + QLatin1Char(')');
    // A line is deleted when its header row belongs to a listed client or a listed process,
    // matched through the header's identifier.
    Executar(ligacao, QStringLiteral("delete t from %1 t join %2 h on h.%3 = t.%4 where %5")
                          .arg(CitarNome(QString::fromLatin1(l.tabela)), CitarNome(cab->Nome()),
                               CitarNome(QString::fromLatin1(l.campoCabecalho)), CitarNome(QString::fromLatin1(l.campo)),
                               dono.join(QStringLiteral(" or "))));
  }
  // Each present catalogue table then loses every row that any of its code columns ties to a
  // listed client or process.
  for (const TabelaCodigos& t : CatalogoCodigos()) {
    if (!existentes.contains(t.Nome())) continue;
    QStringList dono;
    for (const ColunaCodigo& c : t.colunas) {
      const QString campo = QStringLiteral("t.") + CitarNome(QString::fromLatin1(c.campo));
      switch (c.tipo) {
        case TipoCodigo::Cliente:
          dono << campo + QStringLiteral(" in (select codcliente from ") + cli + QLatin1Char(')');
          break;
        case TipoCodigo::Processo:
          dono << campo + QStringLiteral(" in (select codprocesso from ") + pro + QLatin1Char(')');
          break;
        case TipoCodigo::Conta:
          // An account matches when it equals "C" followed by a listed client code.
          dono << campo + QStringLiteral(" in (select concat('C', codcliente) from ") + cli + QLatin1Char(')');
          break;
        case TipoCodigo::Nota:
          // A note key is a client code or a process code depending on popups.tabela, so each kind
          // is tested only against its own list.
          dono << QStringLiteral("(t.tabela = 'clientes' and ") + campo + QStringLiteral(" in (select codcliente from ") +
                      cli + QStringLiteral("))");
          dono << QStringLiteral("(t.tabela = 'processos' and ") + campo +
                      QStringLiteral(" in (select codprocesso from ") + pro + QStringLiteral("))");
          break;
        // A path adds no condition; the row still goes through its other code columns.
        case TipoCodigo::Caminho:
          break;
      }
    }
    Executar(ligacao, QStringLiteral("delete t from ") + CitarNome(t.Nome()) + QStringLiteral(" t where ") +
                          dono.join(QStringLiteral(" or ")));
  }
}

QSet<QString> TabelasExistentes(Ligacao& ligacao) {
  QSet<QString> r;
  QSqlQuery q = Executar(
      ligacao, QStringLiteral("select table_name from information_schema.tables where table_schema = database()"));
  while (q.next()) r.insert(q.value(0).toString().toLower());
  return r;
}

}  // namespace tabrivo
