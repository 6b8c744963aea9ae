#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/modADO.h"
#include "imports/LigacaoPrimavera.h"

namespace tabrivo::primavera {

// The two families of PRIMAVERA documents.
enum class Familia { Vendas, Liquidacao };

// A document type and series of the source.
struct TipoSerie {
  QString tipo;
  QString serie;
  bool operator==(const TipoSerie&) const = default;
};

// An item of the lists of document types: "FA ( Fatura) :2011".
struct TipoDocumentoPrimavera {
  TipoSerie chave;
  QString descricao;
  qint64 documentos = 0;
  QString Texto() const;
};

// The types and series of the family that have documents, by type and series.
std::vector<TipoDocumentoPrimavera> ListarTiposDocumento(Ligacao& primavera, Familia familia);

// The product's document type of a PRIMAVERA sales document (also of the documents named
// by settlement lines), and of a settlement document; the empty text for other codes.
QString GetTipodoc(const QString& codigo);
QString GetTipodocLiq(const QString& codigo);

// The choice of the clients page: "<Não guardar>" and the columns of the product's
// clientes table by name.
QStringList CamposClientes(Ligacao& produto);
// The old-code column of a choice: the empty text for one that begins with "<".
QString CampoCodigoAntigo(const QString& escolha);

struct ParametrosImportacaoPrimavera {
  bool clientes = false;
  bool manterNumeracao = false;
  QString prefixo;
  QString clienteInicial = QStringLiteral("00001");
  QString campoClientes;  // the old-code column; empty: none

  bool documentos = false;
  QList<TipoSerie> tiposDocumentos;
  bool liquidacoes = false;
  QList<TipoSerie> tiposLiquidacoes;
  bool pendentes = false;
};

// What a run would do (the preview) and, after it, what it did.
struct PlanoImportacaoPrimavera {
  qint64 clientesNovos = 0;
  qint64 clientesActualizados = 0;
  // Per selected type and series: documents new to the product and documents already there.
  struct Documentos {
    TipoSerie chave;
    QString tipoProduto;
    qint64 novos = 0;
    qint64 actualizados = 0;
  };
  std::vector<Documentos> vendas;
  std::vector<Documentos> liquidacoes;
  bool pendentes = false;

  QString Resumo() const;
};

struct ResultadoImportacaoPrimavera {
  PlanoImportacaoPrimavera plano;
  qint64 clientes = 0;    // written
  qint64 documentos = 0;  // sales documents written
  qint64 liquidacoes = 0; // settlement documents written
  bool pendentes = false; // recomputed
  bool cancelado = false;
};

// Checks the choice and reads both databases to say what a run would write; changes
// nothing. Raises ErroTabrivo for a choice that cannot run (documents without an old-code
// column, an unknown column, a kept client number that another client holds, a settlement
// whose client is not in the product).
PlanoImportacaoPrimavera Simular(Ligacao& produto, const ParametrosLigacaoPrimavera& origem,
                                 const ParametrosImportacaoPrimavera& p);

// The run, on connections of its own to the source (opened in the calling thread), in this order: clients, sales documents, settlement documents, pending
// amounts. Each document is written with its lines in one transaction. interacao.Cancelado()
// is read between clients and between documents: a stopped run keeps what it wrote, and
// the same run again updates it and goes on.
ResultadoImportacaoPrimavera Importar(Ligacao& produto, const ParametrosLigacaoPrimavera& origem, Interacao& interacao,
                                      const ParametrosImportacaoPrimavera& p);

// Recomputes the pending amount of every product document: invoices (type F) owe their
// total minus every receipt line that names them; every other document owes nothing.
void ActualizacaoPendentes(Ligacao& produto);

}  // namespace tabrivo::primavera
