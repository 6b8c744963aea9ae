#pragma once

#include <QString>
#include <vector>

#include "foundation/modADO.h"
#include "foundation/modGlobais.h"
#include "maintenance/CatalogoCodigos.h"

namespace tabrivo {

// Changes a client code in every column of the catalogue that stores it (prefixoTabela
// before each table name: "" for the live tables, "tmp_" for a merge's working copies); the
// client's account in contasc ("C" + code) follows it. Document paths
// change only in their client segment ("Pendentes\<code>\..."). Codes must be usable as
// folder names. Each statement commits on its own.
void MudarCodigoCliente(Ligacao& ligacao, const QString& antigo, const QString& novo,
                        const QString& prefixoTabela = QString(), LogExecucao* log = nullptr);

// Changes a process code in every column of the catalogue that stores it; processos.codcliente is not
// touched. Document paths change only in the process segment under its client's folder
// ("Pendentes\<client>\<code>\..."): clienteAntigo is the client code those paths carry
// now (when empty it is read from processos).
void MudarCodigoProcesso(Ligacao& ligacao, const QString& antigo, const QString& novo,
                         const QString& prefixoTabela = QString(), const QString& clienteAntigo = QString(),
                         const QString& clienteNovo = QString(), bool flag = false, LogExecucao* log = nullptr);

// Rewrites the document paths of one folder: paths equal to or below prefixoAntigo
// ("Pendentes\C" or "Pendentes\C\P", compared as the database compares text) get
// prefixoNovo in its place; the rest of each path is kept. Returns the rows changed.
qint64 MudarCaminhosDocumentos(Ligacao& ligacao, const QString& prefixoAntigo, const QString& prefixoNovo,
                               const QString& prefixoTabela = QString());

// "Pendentes\<client>" and "Pendentes\<client>\<process>" as document paths hold them.
QString CaminhoDocumentosCliente(const QString& cliente);
QString CaminhoDocumentosProcesso(const QString& cliente, const QString& processo);

// The parts of a stored path "Pendentes\<client>\<folder>\rest" as SQL expressions over the
// path column t.caminho: the client segment, what follows it (empty, or "\" and the rest),
// the folder segment and what follows that.
struct PartesCaminhoSql {
  QString cliente, depoisCliente, pasta, resto;
};
PartesCaminhoSql PartesCaminho();

// A table-name prefix may hold letters, digits and "_" only.
void VerificarPrefixoTabela(const QString& prefixo);

}  // namespace tabrivo
