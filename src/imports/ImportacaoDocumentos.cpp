// The sales and settlement document steps of the PRIMAVERA import: one transaction per
// document with its lines.
#include <QHash>
#include <QPair>
#include <QSqlQuery>
#include <vector>

#include "foundation/ErroTabrivo.h"
#include "imports/ImportacaoInterno.h"
#include "imports/clsQuery.h"

namespace tabrivo::primavera {

namespace {

using interno::ComoVariant;
using interno::Leitor;

// Converts a column value to an exact decimal. The callers below treat an empty result as Null and
// turn it back into an empty variant, not into zero.
std::optional<Decimal> Dec(const QVariant& v) { return Decimal::DeVariant(v); }

// price × rate / 100 and price × (1 + rate / 100), each rounded to cents half to even;
// Null when a part is Null.
QVariant ValorIvaLinha(const QVariant& preco, const QVariant& taxa) {
  const auto p = Dec(preco), t = Dec(taxa);
  if (!p || !t) return QVariant();
  // Both factors are exact, so the only rounding is the last step. Price 12.35 at rate 23 gives
  // 284.05, which is shifted two places to 2.8405 and rounded to 2.84.
  return QVariant::fromValue(((*p) * (*t)).DividirPotencia10(2).Arredondar(2));
}

QVariant ValorTotalLinha(const QVariant& preco, const QVariant& taxa) {
  const auto p = Dec(preco), t = Dec(taxa);
  if (!p || !t) return QVariant();
  // Computed from price and rate, not as price plus ValorIvaLinha, so the two rounded values may
  // not add up. Price 0.05 at rate 10 gives ValorIva 0.005 → 0.00 but a total of 0.055 → 0.06.
  return QVariant::fromValue(((*p) * (Decimal::Inteiro(100) + *t)).DividirPotencia10(2).Arredondar(2));
}

// Used for sales headers only; settlement headers take the postal code already stored with the
// product client.
QString CodigoPostal(Leitor& l, const QString& a, const QString& b) {
  return l.Texto(a) + QStringLiteral(" - ") + l.Texto(b);
}

// The product client's columns copied into a settlement document.
struct DadosCliente {
  // Kept as variants so that a Null column of the product client reaches the settlement header as
  // Null.
  QVariant nome, morada, localidade, codpostal, ncontribuinte;
};

// Reads product clients by code for settlement headers and keeps each one found, so a client named
// by many settlements is queried once. A code with no row is not kept and is queried again on its
// next use.
class LeitorClientesProduto {
 public:
  explicit LeitorClientesProduto(Ligacao& produto) : produto_(produto) {}
  // Returns the kept entry for codigo, reading it first when it is not kept yet. Returns nullptr
  // when the clients table has no row with that code.
  const DadosCliente* Ler(const QString& codigo) {
    auto it = cache_.constFind(codigo);
    if (it != cache_.cend()) return &*it;
    QSqlQuery q = Executar(produto_,
                           QStringLiteral("select nome, morada, localidade, codpostal, ncontribuinte from clientes "
                                          "where codcliente = ?"),
                           {codigo});
    if (!q.next()) return nullptr;
    // Only the first row is used when several clients share the code.
    return &*cache_.insert(codigo, {q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
  }

 private:
  // Held by reference, so the connection must outlive the reader.
  Ligacao& produto_;
  QHash<QString, DadosCliente> cache_;
};

// A document read from the source, ready to be written.
struct DocumentoLido {
  // The header fields of one documentos row, keyed by Numero, TipoDoc and Serie. GravarLote writes
  // its values in the column order of the group's first header.
  clsQuery cabecalho;
  // One documentoslinhas row per source line; there may be none.
  std::vector<clsQuery> linhas;
  // The source NumDoc, used by GravarLote to choose which product lines to delete.
  qint64 numero = 0;
  bool novo = true;          // no product row has its number, type and series
  bool comLinhas = false;    // product lines carry its number, type and series
};

// Documents are written in groups of whole documents, each group in one transaction, so that
// a product table without indexes is scanned once per group and not once per document.
constexpr size_t kDocumentosPorLote = 500;

// Created on the product connection by each call of ImportarDocumentos. GravarLote empties and
// refills it for each group that has existing documents.
const QString kTemporaria = QStringLiteral("tabrivo_primavera_documentos");

// Writes a group of documents of one product type and series: new headers inserted,
// existing ones updated through a temporary copy (one pass over documentos), the lines of
// the group replaced. All or nothing.
void GravarLote(Ligacao& produto, const QString& tipo, const QString& serie, const std::vector<DocumentoLido>& lote) {
  // Called with an empty group before the first group and after a flush; nothing is written then.
  if (lote.empty()) return;
  QStringList colunas;
  // Every header of one family is built with the same fields in the same order, so the first
  // header's columns name the values of all the others by position.
  for (const clsCampo& c : lote.front().cabecalho.Campos()) colunas << CitarNome(c.campo);
  const QString listaColunas = QLatin1Char('(') + colunas.join(QLatin1Char(',')) + QLatin1Char(')');
  std::vector<QVariantList> novos, existentes;
  // Numbers whose product lines are deleted before the group's lines are inserted, so a document's
  // lines are replaced rather than added to.
  QVariantList comLinhas;
  std::vector<QVariantList> linhas;
  QStringList colunasLinhas;
  for (const DocumentoLido& d : lote) {
    (d.novo ? novos : existentes).push_back(d.cabecalho.Insert().valores);
    if (d.comLinhas) comLinhas << d.numero;
    for (const clsQuery& l : d.linhas) {
      // Taken from the first line met in the group. It stays empty when no document of the group
      // has lines, and then nothing is inserted into documentoslinhas.
      if (colunasLinhas.isEmpty())
        for (const clsCampo& c : l.Campos()) colunasLinhas << CitarNome(c.campo);
      linhas.push_back(l.Insert().valores);
    }
  }
  // Runs inside one transaction, so an error in any statement leaves none of the group's headers
  // or lines written.
  EmTransacao(produto, [&] {
    // Runs before the update, so a number inserted earlier in this group can be updated by a later
    // copy of the same number in the same group.
    if (!novos.empty()) InserirLinhas(produto, CitarNome(QStringLiteral("documentos")), listaColunas, novos);
    if (!existentes.empty()) {
      // The temporary table outlives each group on this connection, so the previous group's rows
      // are cleared first.
      Executar(produto, QStringLiteral("delete from ") + kTemporaria);
      InserirLinhas(produto, kTemporaria, listaColunas, existentes);
      QStringList atribuicoes;
      for (const QString& c : colunas) atribuicoes << QStringLiteral("d.") + c + QStringLiteral(" = t.") + c;
      // straight_join reads documentos first and finds each row's copy through the index on
      // (numero, tipodoc, serie). Every header column is assigned, the key columns to their own
      // values.
      Executar(produto, QStringLiteral("update documentos d straight_join ") + kTemporaria +
                            QStringLiteral(" t on d.numero = t.numero and d.tipodoc = t.tipodoc and d.serie = t.serie "
                                           "set ") +
                            atribuicoes.join(QStringLiteral(", ")));
    }
    // Deletes only the queued numbers of this type and series. For three numbers the text ends
    // "numero in (?,?,?)", and the bound values are tipo, serie and then the three numbers.
    if (!comLinhas.isEmpty())
      Executar(produto,
               QStringLiteral("delete from documentoslinhas where tipodoc = ? and serie = ? and numero in (") +
                   QStringLiteral("?,").repeated(comLinhas.size() - 1) + QStringLiteral("?)"),
               QVariantList{tipo, serie} + comLinhas);
    // Inserted after the deletion, so a document that had product lines and now has none in the
    // source ends with no lines.
    if (!linhas.empty())
      InserirLinhas(produto, CitarNome(QStringLiteral("documentoslinhas")),
                    QLatin1Char('(') + colunasLinhas.join(QLatin1Char(',')) + QLatin1Char(')'), linhas);
    return true;
  });
}

// The name of a document in messages: type FA, series A and number 123 give "FA A/123".
QString NomeDocumento(const QString& tipo, const QString& serie, const QVariant& numero) {
  return QStringLiteral("%1 %2/%3").arg(tipo, serie, Texto(numero));
}

}  // namespace

// Type FA, description Fatura and series A give "FA ( Fatura) :A".
QString TipoDocumentoPrimavera::Texto() const {
  return chave.tipo + QStringLiteral(" ( ") + descricao + QStringLiteral(") :") + chave.serie;
}

// Maps a PRIMAVERA sales type to the product type, for instance VD to FR. Any code not in the
// table gives the empty text, which is then written as the type.
QString GetTipodoc(const QString& codigo) {
  static const QHash<QString, QString> kTipos{{QStringLiteral("FA"), QStringLiteral("F")},
                                              {QStringLiteral("ADC"), QStringLiteral("NC")},
                                              {QStringLiteral("POR"), QStringLiteral("ORC")},
                                              {QStringLiteral("NC"), QStringLiteral("NC")},
                                              {QStringLiteral("ND"), QStringLiteral("ND")},
                                              {QStringLiteral("VD"), QStringLiteral("FR")}};
  return kTipos.value(codigo, QStringLiteral(""));
}

// ADC becomes NC, as in the sales map, and RE becomes R. ActualizacaoPendentes subtracts only
// lines of type R, so only RE settlements lower pending amounts. Any other code gives the empty
// text.
QString GetTipodocLiq(const QString& codigo) {
  if (codigo == QLatin1String("ADC")) return QStringLiteral("NC");
  if (codigo == QLatin1String("RE")) return QStringLiteral("R");
  return QStringLiteral("");
}

namespace interno {

// Any family other than Vendas gets the settlement tables. ligacaoLinhas is the column of a line
// that holds its header's Id.
const TabelasFamilia& Tabelas(Familia familia) {
  static const TabelasFamilia kVendas{QStringLiteral("documentosvenda"), QStringLiteral("seriesvendas"),
                                      QStringLiteral("cabecdoc"), QStringLiteral("linhasdoc"),
                                      QStringLiteral("IdCabecDoc")};
  static const TabelasFamilia kLiquidacao{QStringLiteral("documentoscct"), QStringLiteral("seriescct"),
                                          QStringLiteral("cabliq"), QStringLiteral("linhasliq"),
                                          QStringLiteral("IdCabLiq")};
  return familia == Familia::Vendas ? kVendas : kLiquidacao;
}

// Rows with a Null number are left out. The table name is put into the SQL text, and the callers
// pass only fixed names.
QSet<qint64> NumerosNoProduto(Ligacao& produto, const QString& tabela, const QString& tipo, const QString& serie) {
  QSet<qint64> r;
  QSqlQuery q = Executar(produto,
                         QStringLiteral("select distinct numero from ") + tabela +
                             QStringLiteral(" where tipodoc = ? and serie = ? and numero is not null"),
                         {tipo, serie});
  while (q.next()) r.insert(q.value(0).toLongLong());
  return r;
}

bool ImportarDocumentos(Ligacao& produto, Ligacao& cabecalhos, Ligacao& linhas, Familia familia,
                        const QList<TipoSerie>& tipos, Clientes& clientes, Interacao& interacao, qint64& escritos) {
  const TabelasFamilia& t = Tabelas(familia);
  const bool vendas = familia == Familia::Vendas;
  // With no types chosen, nothing is read or written and the temporary table is not created.
  if (tipos.isEmpty()) return true;
  QSet<QPair<QString, QString>> escolhidos;
  for (const TipoSerie& ts : tipos) escolhidos.insert({ts.tipo, ts.serie});
  // Header counts of every type and series in the source, used only as the total shown in
  // progress. A pair absent from the source counts 0.
  QHash<QPair<QString, QString>, qint64> totais;
  {
    QSqlQuery q = Executar(cabecalhos, QStringLiteral("select tipodoc, serie, count(*) from ") + t.cabecalhos +
                                           QStringLiteral(" group by tipodoc, serie"));
    while (q.next()) totais.insert({Texto(q.value(0)), Texto(q.value(1))}, q.value(2).toLongLong());
  }
  // Used only for settlements, which copy their client's data from the product.
  LeitorClientesProduto clientesProduto(produto);
  // The copy through which existing documents are updated, indexed so that the update
  // joins each document row to its copy in one pass (made outside any transaction: a
  // change of a table's structure would end it).
  Executar(produto, QStringLiteral("drop temporary table if exists ") + kTemporaria);
  Executar(produto, QStringLiteral("create temporary table ") + kTemporaria + QStringLiteral(" like documentos"));
  Executar(produto, QStringLiteral("alter table ") + kTemporaria + QStringLiteral(" add index (numero, tipodoc, serie)"));
  // One pass over every header by type, series and number, and beside it, on a connection
  // of its own (SQL Server serves one open listing per connection), their lines in the same
  // order; the documents of the chosen types and series are written. The source gets no
  // text parameters: Qt's ODBC driver binds them with a terminating NUL counted in.
  QSqlQuery qc = Executar(cabecalhos, QStringLiteral("select * from ") + t.cabecalhos +
                                          QStringLiteral(" order by tipodoc, serie, numdoc, id"));
  // Lines are sorted by their header's type, series, number and Id, the same order as the headers,
  // so each header's lines come right after those of the headers before it. IdCabecalhoImportado
  // gives the header Id to match on, and the inner join leaves out lines with no header.
  QSqlQuery ql = Executar(linhas, QStringLiteral("select c.Id as IdCabecalhoImportado, l.* from ") + t.linhas +
                                      QStringLiteral(" l inner join ") + t.cabecalhos + QStringLiteral(" c on l.") +
                                      t.ligacaoLinhas +
                                      QStringLiteral(" = c.Id order by c.TipoDoc, c.Serie, c.NumDoc, c.Id"));
  Leitor h(qc, t.cabecalhos);
  Leitor l(ql, t.linhas);
  // haLinha is true while l stands on a line not yet taken. The lines listing is moved to its
  // first row before the loop starts.
  bool haLinha = l.next();
  std::vector<DocumentoLido> lote;
  QString tipoLote, serieLote;
  // Writes and empties the pending group. A group that fails as a whole is retried one document at
  // a time.
  auto gravar = [&] {
    try {
      GravarLote(produto, tipoLote, serieLote, lote);
    } catch (const ErroTabrivo&) {
      // The group was rolled back whole: written again document by document, those before
      // the one that fails stay written, as in a run that writes one at a time.
      if (lote.size() < 2) throw;
      // When a document fails here, the error leaves the loop and lote is not cleared, so the
      // documents after it are not written.
      for (const DocumentoLido& d : lote) GravarLote(produto, tipoLote, serieLote, {d});
    }
    lote.clear();
  };
  // The current type and series pair. Headers arrive sorted by it, so each chosen pair is one
  // contiguous run and starts a group only once.
  QPair<QString, QString> grupo;
  bool grupoAberto = false;
  // Numbers of the current pair already in documentos and documentoslinhas. They are read once per
  // pair and extended as documents are queued.
  QSet<qint64> existentes, comLinhas;
  // Documents handled in the current pair and the pair's source count, for progress.
  qint64 feitos = 0, total = 0;
  while (h.next()) {
    const QString id = h.Texto(QStringLiteral("Id"));
    const QString tipoPri = h.Texto(QStringLiteral("Tipodoc"));
    const QVariant serie = h(QStringLiteral("Serie"));
    const QPair<QString, QString> chave{tipoPri, Texto(serie)};
    if (!escolhidos.contains(chave)) {
      while (haLinha && l.Texto(QStringLiteral("IdCabecalhoImportado")) == id) haLinha = l.next();
      continue;
    }
    // Checked only on chosen headers. The pending group is written before stopping, so every
    // document counted in escritos is in the product.
    if (interacao.Cancelado()) {
      gravar();
      return false;
    }
    const QString tipo = vendas ? GetTipodoc(tipoPri) : GetTipodocLiq(tipoPri);
    // Headers FA/A, FA/A, FA/B flush the FA/A group on the first FA/B header and reload the
    // product numbers for FA/B.
    if (!grupoAberto || chave != grupo) {
      gravar();
      grupo = chave;
      grupoAberto = true;
      tipoLote = tipo;
      serieLote = chave.second;
      existentes = NumerosNoProduto(produto, QStringLiteral("documentos"), tipo, chave.second);
      comLinhas = NumerosNoProduto(produto, QStringLiteral("documentoslinhas"), tipo, chave.second);
      feitos = 0;
      total = totais.value(chave);
    }
    const QVariant numDoc = h(QStringLiteral("NumDoc"));
    const QString entidade = h.Texto(QStringLiteral("Entidade"));
    const QString codCliente = clientes.GetCodCliente(entidade);
    // The error leaves the function before the pending group is written. Groups already flushed
    // stay written, but the queued documents of the pending group are not written.
    if (numDoc.isNull()) throw ErroTabrivo(QStringLiteral("O documento %1 da PRIMAVERA não tem número.").arg(id));
    const qint64 numero = numDoc.toLongLong();
    clsQuery c;
    c.tabela(QStringLiteral("documentos"));
    // These keys match the columns the batch update joins on.
    c.AddChave(QStringLiteral("Numero"), numDoc, 1);
    c.AddChave(QStringLiteral("TipoDoc"), tipo, 3);
    c.AddChave(QStringLiteral("Serie"), serie, 3);
    c.Add(QStringLiteral("Numero"), numDoc, 1);
    c.Add(QStringLiteral("TipoDoc"), tipo, 3);
    c.Add(QStringLiteral("Serie"), serie, 3);
    c.Add(QStringLiteral("CodCliente"), codCliente, 3);
    if (vendas) {
      const QVariant merc = h.Numero(QStringLiteral("TotalMerc")), iva = h.Numero(QStringLiteral("TotalIVA")),
                     desc = h.Numero(QStringLiteral("TotalDesc"));
      const auto m = Dec(merc), i = Dec(iva), d = Dec(desc);
      c.Add(QStringLiteral("CondPag"), h(QStringLiteral("Condpag")), 3);
      c.Add(QStringLiteral("ValorLiquido"), merc, 2);
      c.Add(QStringLiteral("ValorIva"), iva, 2);
      // Net plus VAT minus discount, e.g. 100 + 23 − 5 = 118. The total is Null when any of the
      // three is Null.
      c.Add(QStringLiteral("ValorTotal"), m && i && d ? ComoVariant(*m + *i - *d) : QVariant(), 2);
      c.Add(QStringLiteral("NomeCliente"), h(QStringLiteral("Nome")), 3);
      c.Add(QStringLiteral("MoradaCliente"), h(QStringLiteral("Morada")), 3);
      c.Add(QStringLiteral("LocalidadeCliente"), h(QStringLiteral("Localidade")), 3);
      c.Add(QStringLiteral("CodPostalCliente"),
            CodigoPostal(h, QStringLiteral("CodPostal"), QStringLiteral("CodPostalLocalidade")), 3);
      // Leitor ignores letter case, so this casing still finds the column.
      c.Add(QStringLiteral("NContribuinteCliente"), h(QStringLiteral("nUMCONTRIBuinte")), 3);
      c.Add(QStringLiteral("Data"), h(QStringLiteral("Data")), 5);
      c.Add(QStringLiteral("Vencimento"), h(QStringLiteral("DataVencimento")), 5);
    } else {
      // A settlement takes its name, address and tax number from the product client, which must
      // therefore have been imported before.
      const DadosCliente* cli = clientesProduto.Ler(codCliente);
      if (!cli)
        throw ErroTabrivo(QStringLiteral("O documento de liquidação %1 é do cliente %2 da PRIMAVERA, que não está "
                                         "na base de dados: importe primeiro os clientes.")
                              .arg(NomeDocumento(tipoPri, Texto(serie), numDoc), entidade));
      const QVariant valor = h.Numero(QStringLiteral("ValorRec"));
      c.Add(QStringLiteral("ValorLiquido"), valor, 2);
      // Settlement headers carry no VAT: net and total are both the amount received.
      c.Add(QStringLiteral("ValorIva"), 0, 2);
      c.Add(QStringLiteral("ValorTotal"), valor, 2);
      c.Add(QStringLiteral("NomeCliente"), cli->nome, 3);
      c.Add(QStringLiteral("MoradaCliente"), cli->morada, 3);
      c.Add(QStringLiteral("LocalidadeCliente"), cli->localidade, 3);
      c.Add(QStringLiteral("CodPostalCliente"), cli->codpostal, 3);
      c.Add(QStringLiteral("NContribuinteCliente"), cli->ncontribuinte, 3);
      c.Add(QStringLiteral("Data"), h(QStringLiteral("DataDoc")), 5);
    }
    // Set to false on every header, new or updated. Pending amounts are recalculated separately by
    // ActualizacaoPendentes.
    c.Add(QStringLiteral("Pago"), false, 7);

    std::vector<clsQuery> linhasDoc;
    // Takes every line whose header Id is this header's. The listing order makes them the next
    // lines.
    while (haLinha && l.Texto(QStringLiteral("IdCabecalhoImportado")) == id) {
      clsQuery& x = linhasDoc.emplace_back();
      x.tabela(QStringLiteral("documentoslinhas"));
      x.Add(QStringLiteral("Numero"), numDoc, 1);
      x.Add(QStringLiteral("TipoDoc"), tipo, 3);
      x.Add(QStringLiteral("Serie"), serie, 3);
      if (vendas) {
        const QVariant preco = l.Numero(QStringLiteral("PrecoLiquido")), taxa = l.Numero(QStringLiteral("TaxaIva"));
        x.Add(QStringLiteral("Descricao"), l(QStringLiteral("Descricao")), 3);
        x.Add(QStringLiteral("Iva"), taxa, 2);
        x.Add(QStringLiteral("ValorIva"), ValorIvaLinha(preco, taxa), 2);
        x.Add(QStringLiteral("ValorLiquido"), preco, 2);
        x.Add(QStringLiteral("ValorTotal"), ValorTotalLinha(preco, taxa), 2);
        x.Add(QStringLiteral("Quant"), l.Numero(QStringLiteral("Quantidade")), 2);
      } else {
        // A settlement line points at the document it settles. Its origin type goes through the
        // sales map so it equals the TipoDoc written for that sales document, which
        // ActualizacaoPendentes joins on.
        x.Add(QStringLiteral("NumeroP"), l(QStringLiteral("NumDocOrig")), 1);
        x.Add(QStringLiteral("TipoDocP"), GetTipodoc(l.Texto(QStringLiteral("TipodocOrig"))), 3);
        x.Add(QStringLiteral("SerieP"), l(QStringLiteral("SerieOrig")), 3);
        x.Add(QStringLiteral("Descricao"), QStringLiteral(""), 3);
        x.Add(QStringLiteral("Iva"), 0, 2);
        x.Add(QStringLiteral("ValorIva"), 0, 2);
        x.Add(QStringLiteral("ValorLiquido"), 0, 2);
        // The amount received against that document, which ActualizacaoPendentes sums per
        // document.
        x.Add(QStringLiteral("ValorTotal"), l.Numero(QStringLiteral("ValorRec")), 2);
        x.Add(QStringLiteral("Quant"), 1, 2);
      }
      haLinha = l.next();
    }

    // novo and comLinhas are judged against the numbers seen so far, including earlier documents
    // of this run.
    lote.push_back({std::move(c), std::move(linhasDoc), numero, !existentes.contains(numero),
                    comLinhas.contains(numero)});
    // A number met again in the same pair is then treated as existing, so its header updates the
    // earlier copy.
    existentes.insert(numero);
    if (!lote.back().linhas.empty()) comLinhas.insert(numero);
    // Groups are cut at 500 documents, so a pair larger than that is written in several
    // transactions.
    if (lote.size() >= kDocumentosPorLote) gravar();
    // Counts documents queued, not yet written. Every exit without an error writes the pending
    // group first.
    ++escritos;
    ++feitos;
    // For example "Documentos FA A: 3 de 120".
    interacao.Progresso(QStringLiteral("%1 %2 %3: %4 de %5")
                            .arg(vendas ? QStringLiteral("Documentos") : QStringLiteral("Liquidações"), chave.first,
                                 chave.second)
                            .arg(feitos)
                            .arg(total),
                        feitos, total);
  }
  // Writes the last group. The temporary table is left on the connection and is dropped by the
  // next call.
  gravar();
  return true;
}

}  // namespace interno

// Lists type and series pairs for selection, each with its header count. Pairs with no header in
// the source are left out, and so are header pairs with no series row.
std::vector<TipoDocumentoPrimavera> ListarTiposDocumento(Ligacao& primavera, Familia familia) {
  const interno::TabelasFamilia& t = interno::Tabelas(familia);
  QHash<QPair<QString, QString>, qint64> contagens;
  {
    QSqlQuery q = Executar(primavera, QStringLiteral("select tipodoc, serie, count(*) from ") + t.cabecalhos +
                                          QStringLiteral(" group by tipodoc, serie"));
    while (q.next()) contagens.insert({Texto(q.value(0)), Texto(q.value(1))}, q.value(2).toLongLong());
  }
  std::vector<TipoDocumentoPrimavera> r;
  QSqlQuery q = Executar(primavera, QStringLiteral(" select Documento, ") + t.tipos +
                                        QStringLiteral(".Descricao, serie  From ") + t.tipos +
                                        QStringLiteral("  inner join ") + t.series + QStringLiteral(" on ") +
                                        t.tipos + QStringLiteral(".documento = ") + t.series +
                                        QStringLiteral(".tipodoc  order by Documento, serie"));
  while (q.next()) {
    // Columns 0, 2 and 1 are the type, series and description. The count starts at 0 and is filled
    // in from contagens.
    TipoDocumentoPrimavera item{{Texto(q.value(0)), Texto(q.value(2))}, Texto(q.value(1)), 0};
    item.documentos = contagens.value({item.chave.tipo, item.chave.serie});
    if (item.documentos > 0) r.push_back(item);
  }
  return r;
}

}  // namespace tabrivo::primavera
