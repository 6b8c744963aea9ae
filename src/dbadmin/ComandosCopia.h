#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "foundation/ErroTabrivo.h"

namespace tabrivo {

class Interacao;

// Dump and load of whole databases through the server's own command-line clients.
//
// The clients run with an argument list, never through a shell, so a name with blanks,
// quotes or shell characters is just a name. The password reaches them in a temporary
// option file readable by its owner only (the first argument, --defaults-extra-file),
// removed when the client has ended; it never appears on a command line. A step succeeds
// when its client exits with 0 and writes nothing on its error stream; otherwise that
// text is the failure's description.
//
// Each routine that takes an Interacao checks Cancelado() while its client runs: the
// client is stopped and CopiaCancelada is raised (a stopped dump leaves no file).

// The run was stopped at the person's request.
class CopiaCancelada : public ErroTabrivo {
 public:
  CopiaCancelada() : ErroTabrivo(QStringLiteral("Operação cancelada.")) {}
};

// The full path of a client: the first of nomes found in the application folder, else
// the first found on PATH. None found raises ErroTabrivo naming them.
QString LocalizarCliente(const QStringList& nomes);
QString ClienteDump();   // mariadb-dump, or mysqldump
QString ClienteMysql();  // mariadb, or mysql

// pastaDestino + separator + basedados + "_" + yyyyMMddhhmmss of quando + ".sql".
QString NomeFicheiroCopia(const QString& pastaDestino, const QString& basedados, const QDateTime& quando);

// Dumps one database into pastaDestino. True when the dump succeeded (erro empty);
// False with erro holding the client's error text (or why the client could not run).
// The dump is written under a temporary name in pastaDestino and takes its final name
// only on success, so a failed dump leaves no file behind. ficheiro (when given)
// receives the path of the file written.
bool CopiarBaseDados(const QString& servidor, const QString& basedados, const QString& utilizador,
                     const QString& password, const QString& porta, const QString& pastaDestino,
                     QString& erro, Interacao* interacao = nullptr, QString* ficheiro = nullptr);

// The same dump; returns the path of the file written. A failure raises
// "Erro na cópia da base de dados:" + CRLF + the error text.
QString ExportarBaseDados(const QString& servidor, const QString& basedados, const QString& utilizador,
                          const QString& password, const QString& porta, const QString& pastaDestino,
                          Interacao* interacao = nullptr);

// The create step of a restore: "create database <name>;". Returns the error text, empty
// on success.
QString CriarBaseDadosReposicao(const QString& servidor, const QString& basedados, const QString& utilizador,
                                const QString& password, const QString& porta,
                                Interacao* interacao = nullptr);

// The load step of a restore: the client reads ficheiro on its standard input into
// basedados. Returns the error text, empty on success.
QString CarregarBaseDados(const QString& servidor, const QString& basedados, const QString& utilizador,
                          const QString& password, const QString& porta, const QString& ficheiro,
                          Interacao* interacao = nullptr);

// Creates basedados and loads ficheiro into it. Raises "Erro na criação da base de
// dados:" + text when the create step fails (nothing is loaded then), "Erro na reposição
// da base de dados:" + text when the load fails.
void CriarReporBaseDados(const QString& servidor, const QString& basedados, const QString& utilizador,
                         const QString& password, const QString& porta, const QString& ficheiro,
                         Interacao* interacao = nullptr);

}  // namespace tabrivo
