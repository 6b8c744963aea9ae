#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "foundation/ErroTabrivo.h"

namespace tabrivo {

class Interacao;
class clsLigacaoBD;

// Dump and load of whole databases through the server's own command-line clients, on the
// server, port, user and password of a connection-settings object (its database is not
// used: each routine names the database it works on).
//
// The clients run with an argument list, never through a shell, so a name with blanks,
// quotes or shell characters is just a name. The password reaches them in a temporary
// option file readable by its owner only (the first argument, --defaults-extra-file),
// removed when the client has ended, also when the program is ended by a signal (see
// FicheirosTemporarios.h); it never appears on a command line. On Linux a client dies
// with the program that started it and runs in a process group of its own (a Ctrl+C at
// the terminal reaches the program, which stops the client itself). A step succeeds when
// its client exits with 0 and writes nothing on its error stream.
//
// Every routine reports a failure by raising ErroTabrivo. One that takes an Interacao
// checks Cancelado() while its client runs: the client is stopped and CopiaCancelada is
// raised (a stopped dump leaves no file).

// The run was stopped at the person's request.
class CopiaCancelada : public ErroTabrivo {
 public:
  explicit CopiaCancelada(const QString& texto = QStringLiteral("Operação cancelada."))
      : ErroTabrivo(texto) {}
};

// The full path of a client: the first of nomes found in the application folder, else
// the first found on PATH. None found raises ErroTabrivo naming them.
QString LocalizarCliente(const QStringList& nomes);
QString ClienteDump();   // mariadb-dump, or mysqldump
QString ClienteMysql();  // mariadb, or mysql

// A database name as one file-name segment. Ordinary names stay as they are; a path
// separator, a control character, a character that Windows refuses in file names, "@"
// and a leading "." become "@" and four hex digits (the way the server names such
// folders), so a name like "../esc" can never reach outside the folder.
QString SegmentoFicheiro(const QString& basedados);

// pastaDestino + separator + SegmentoFicheiro(basedados) + "_" + yyyyMMddhhmmss of
// quando + ".sql".
QString NomeFicheiroCopia(const QString& pastaDestino, const QString& basedados, const QDateTime& quando);

// Dumps basedados into pastaDestino and returns the path of the file written. The dump is
// written under a temporary name in pastaDestino and takes its final name only once the
// client has ended with success, so a failed, stopped or orphaned dump never appears
// under a dump's name. A failure raises ErroTabrivo with the client's error text (or why
// the client could not run).
QString CopiarBaseDados(const clsLigacaoBD& definicoes, const QString& basedados, const QString& pastaDestino,
                        Interacao* interacao = nullptr);

// A dump of part of basedados into the file ficheiro, with the dump client's own options
// (for example --no-data), written under a temporary name beside it and renamed into place
// when complete. Raises ErroTabrivo with the client's error text.
void ExportarParteBaseDados(const clsLigacaoBD& definicoes, const QString& basedados, const QStringList& opcoes,
                            const QString& ficheiro, Interacao* interacao = nullptr);

// The same dump; a failure raises "Erro na cópia da base de dados:" + CRLF + the text.
QString ExportarBaseDados(const clsLigacaoBD& definicoes, const QString& basedados,
                          const QString& pastaDestino, Interacao* interacao = nullptr);

// The create step of a restore: "create database <name>;". Raises ErroTabrivo with the
// client's error text.
void CriarBaseDadosReposicao(const clsLigacaoBD& definicoes, const QString& basedados,
                             Interacao* interacao = nullptr);

// The load step of a restore: the client reads ficheiro on its standard input into
// basedados. A failure raises ErroTabrivo with the client's error text followed by a
// line naming the database left half loaded; a stop raises CopiaCancelada naming it too.
void CarregarBaseDados(const clsLigacaoBD& definicoes, const QString& basedados, const QString& ficheiro,
                       Interacao* interacao = nullptr);

// Checks the file (VerificarFicheiroCopia, VerificacaoCopia.h), creates basedados and loads ficheiro into
// it. Raises the check's error as it stands, "Erro na criação da base de dados:" + text
// when the create step fails (nothing is loaded then), "Erro na reposição da base de
// dados:" + text when the load fails.
void CriarReporBaseDados(const clsLigacaoBD& definicoes, const QString& basedados, const QString& ficheiro,
                         Interacao* interacao = nullptr);

}  // namespace tabrivo
