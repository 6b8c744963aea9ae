// The PRIMAVERA import: its preview, the run in its fixed order, and the pending amounts.
#include "imports/ImportacaoPrimavera.h"

#include <QHash>
#include <QPair>
#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "imports/ImportacaoInterno.h"

namespace tabrivo::primavera {

namespace {

using interno::Clientes;

// Raised when documents or settlements are chosen without an old-code column, since every header's
// client is found through that column.
const QString kEscolherCampo = QStringLiteral("Escolher campo para guardar o código do cliente");

// Counts clients to update and to create, and registers each new code in clientes so the next
// ProximoCliente gives the next code. clientes is therefore changed by the plan, and Importar uses
// a fresh Clientes for the run.
void PlanearClientes(Ligacao& primavera, Clientes& clientes, PlanoImportacaoPrimavera& plano) {
  QSqlQuery q = Executar(primavera, QStringLiteral("select cliente from clientes order by cliente"));
  while (q.next()) {
    const QString pri = Texto(q.value(0));
    // With no old-code column chosen, every PRIMAVERA client counts as new.
    if (!clientes.Campo().isEmpty() && !clientes.GetCodCliente(pri).isEmpty()) {
      ++plano.clientesActualizados;
      continue;
    }
    const QString codigo = clientes.ProximoCliente(pri);
    // A code that collides with an existing product client stops the plan before anything is
    // written.
    if (clientes.ExisteCodigo(codigo))
      throw ErroTabrivo(
          QStringLiteral("O cliente %1 da PRIMAVERA ficaria com o código %2, que já existe na base de dados.")
              .arg(pri, codigo));
    clientes.Registar(codigo, pri);
    ++plano.clientesNovos;
  }
}

// Counts new and updated documents per chosen pair the way ImportarDocumentos will judge them,
// without reading lines.
std::vector<PlanoImportacaoPrimavera::Documentos> PlanearDocumentos(Ligacao& produto, Ligacao& primavera,
                                                                    Familia familia, const QList<TipoSerie>& tipos,
                                                                    const Clientes& clientes) {
  const interno::TabelasFamilia& t = interno::Tabelas(familia);
  const bool vendas = familia == Familia::Vendas;
  std::vector<PlanoImportacaoPrimavera::Documentos> r;
  QHash<QPair<QString, QString>, size_t> indices;
  std::vector<QSet<qint64>> existentes;
  for (const TipoSerie& ts : tipos) {
    // A pair chosen twice is counted once.
    if (indices.contains({ts.tipo, ts.serie})) continue;
    indices.insert({ts.tipo, ts.serie}, r.size());
    r.push_back({ts, vendas ? GetTipodoc(ts.tipo) : GetTipodocLiq(ts.tipo)});
    existentes.push_back(interno::NumerosNoProduto(produto, QStringLiteral("documentos"), r.back().tipoProduto, ts.serie));
  }
  if (r.empty()) return r;
  // One pass over the headers, with no text parameter sent to the source.
  QSqlQuery q = Executar(primavera, QStringLiteral("select tipodoc, serie, numdoc, entidade from ") + t.cabecalhos +
                                        QStringLiteral(" order by tipodoc, serie, numdoc"));
  while (q.next()) {
    const auto i = indices.constFind({Texto(q.value(0)), Texto(q.value(1))});
    if (i == indices.cend()) continue;
    PlanoImportacaoPrimavera::Documentos& d = r[*i];
    // A Null number reads as 0 here, while the run refuses such a document.
    const qint64 numero = q.value(2).toLongLong();
    // A settlement copies its client's name and address from the product: the client must be there.
    if (!vendas && clientes.GetCodCliente(Texto(q.value(3))).isEmpty())
      throw ErroTabrivo(QStringLiteral("O documento de liquidação %1 %2/%3 é do cliente %4 da PRIMAVERA, que não "
                                       "está na base de dados: importe primeiro os clientes.")
                            .arg(d.chave.tipo, d.chave.serie, Texto(q.value(2)), Texto(q.value(3))));
    // A number met twice counts once as new and then as updated, as in the run.
    if (existentes[*i].contains(numero)) {
      ++d.actualizados;
    } else {
      ++d.novos;
      existentes[*i].insert(numero);
    }
  }
  return r;
}

// Refuses, before anything is read or written, a choice that cannot run.
void VerificarEscolha(const ParametrosImportacaoPrimavera& p) {
  // Documents chosen with at least one type but no old-code column are refused. Documents chosen
  // with an empty type list are not.
  if ((p.documentos && !p.tiposDocumentos.isEmpty()) || (p.liquidacoes && !p.tiposLiquidacoes.isEmpty()))
    if (p.campoClientes.isEmpty()) throw ErroTabrivo(kEscolherCampo);
}

// Plans clients, sales and settlements in the order the run writes them, sharing one Clientes.
PlanoImportacaoPrimavera Planear(Ligacao& produto, Ligacao& primavera, const ParametrosImportacaoPrimavera& p) {
  VerificarEscolha(p);
  PlanoImportacaoPrimavera plano;
  Clientes clientes(produto, p);
  if (p.clientes) PlanearClientes(primavera, clientes, plano);
  if (p.documentos) plano.vendas = PlanearDocumentos(produto, primavera, Familia::Vendas, p.tiposDocumentos, clientes);
  if (p.liquidacoes)
    plano.liquidacoes = PlanearDocumentos(produto, primavera, Familia::Liquidacao, p.tiposLiquidacoes, clientes);
  plano.pendentes = p.pendentes;
  return plano;
}

}  // namespace

// For example "Documentos FA A (tipo "F"): 10 novos, 2 actualizados."
QString PlanoImportacaoPrimavera::Resumo() const {
  QStringList linhas;
  if (clientesNovos + clientesActualizados > 0)
    linhas << QStringLiteral("Clientes: %1 novos, %2 actualizados.").arg(clientesNovos).arg(clientesActualizados);
  for (const auto* lista : {&vendas, &liquidacoes})
    for (const Documentos& d : *lista)
      linhas << QStringLiteral("%1 %2 %3 (tipo \"%4\"): %5 novos, %6 actualizados.")
                    .arg(lista == &vendas ? QStringLiteral("Documentos") : QStringLiteral("Liquidações"),
                         d.chave.tipo, d.chave.serie, d.tipoProduto)
                    .arg(d.novos)
                    .arg(d.actualizados);
  if (pendentes) linhas << QStringLiteral("Os valores pendentes de todos os documentos são recalculados.");
  if (linhas.isEmpty()) linhas << QStringLiteral("Nada a importar.");
  return linhas.join(QLatin1Char('\n'));
}

PlanoImportacaoPrimavera Simular(Ligacao& produto, const ParametrosLigacaoPrimavera& origem,
                                 const ParametrosImportacaoPrimavera& p) {
  // The choice is checked before the source is opened, so a choice that cannot run fails without
  // connecting.
  VerificarEscolha(p);
  Ligacao primavera = AbrirBaseDadosPrimavera(origem);
  return Planear(produto, primavera, p);
}

ResultadoImportacaoPrimavera Importar(Ligacao& produto, const ParametrosLigacaoPrimavera& origem,
                                      Interacao& interacao, const ParametrosImportacaoPrimavera& p) {
  VerificarEscolha(p);
  ResultadoImportacaoPrimavera r;
  Ligacao primavera = AbrirBaseDadosPrimavera(origem);
  // The plan runs first and can stop the import before anything is written, for example on a
  // clashing client code.
  r.plano = Planear(produto, primavera, p);

  // A fresh Clientes, so the run allocates new client codes in the same order as the plan did.
  Clientes clientes(produto, p);
  if (p.clientes) {
    interno::ImportarClientes(produto, primavera, clientes, interacao, p, r);
    if (r.cancelado) return r;
  }
  if ((p.documentos && !p.tiposDocumentos.isEmpty()) || (p.liquidacoes && !p.tiposLiquidacoes.isEmpty())) {
    // A second source connection for lines, because the headers listing stays open on primavera
    // while lines are read.
    Ligacao linhas = AbrirBaseDadosPrimavera(origem);
    // Sales are written before settlements, and both before pending amounts are recalculated.
    if (p.documentos &&
        !interno::ImportarDocumentos(produto, primavera, linhas, Familia::Vendas, p.tiposDocumentos, clientes,
                                     interacao, r.documentos)) {
      r.cancelado = true;
      return r;
    }
    if (p.liquidacoes &&
        !interno::ImportarDocumentos(produto, primavera, linhas, Familia::Liquidacao, p.tiposLiquidacoes, clientes,
                                     interacao, r.liquidacoes)) {
      r.cancelado = true;
      return r;
    }
  }
  if (p.pendentes) {
    // A cancel that arrives after the documents still skips the recalculation.
    if (interacao.Cancelado()) {
      r.cancelado = true;
      return r;
    }
    interacao.Progresso(QStringLiteral("A recalcular os valores pendentes..."));
    ActualizacaoPendentes(produto);
    r.pendentes = true;
  }
  return r;
}

// Recalculates pending amounts in one transaction. Invoices (F) start at their total and all other
// typed documents at 0; then each document loses the sum of the receipt (R) lines that point at
// it. An invoice of 100 with receipt lines of 30 and 20 ends at 50. Rows with a Null type are left
// alone.
void ActualizacaoPendentes(Ligacao& produto) {
  EmTransacao(produto, [&] {
    Executar(produto, QStringLiteral("update documentos set pendente = if(tipodoc = 'F', valortotal, 0) "
                                     "where tipodoc is not null"));
    // Every receipt line settles its document once: the lines summed per document, then
    // one pass over the documents.
    Executar(produto, QStringLiteral("update documentos d inner join (select tipodocp, numerop, seriep, "
                                     "sum(valortotal) as valor from documentoslinhas where tipodoc = 'R' "
                                     "group by tipodocp, numerop, seriep) r on d.tipodoc = r.tipodocp and "
                                     "d.numero = r.numerop and d.serie = r.seriep "
                                     "set d.pendente = d.pendente - r.valor"));
    return true;
  });
}

}  // namespace tabrivo::primavera
