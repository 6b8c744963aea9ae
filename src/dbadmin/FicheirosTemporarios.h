#pragma once

#include <QString>

namespace tabrivo {

// Files that must not outlive the run that made them: the option files that carry a
// password to the mariadb clients, and dumps still being written.
//
// Each such file is registered while it exists. When the program is ended by SIGTERM,
// SIGHUP or SIGINT (unless that signal was ignored or handled by someone else when the
// program started), a handler removes every registered file and ends the program with
// the same signal. A program killed outright (SIGKILL) cannot clean up: its option files
// carry its process number in their name (tabrivo-cliente-<pid>-XXXXXX.cnf, in the
// temporary folder), and the next start removes those of processes that are gone.

// At program start: installs the handler and removes the option files left by killed
// runs. Calling it again does no harm.
void PrepararFicheirosTemporarios();

// The template of a new option file (for QTemporaryFile): the temporary folder +
// "tabrivo-cliente-<this process>-XXXXXX.cnf".
QString ModeloFicheiroOpcoes();

// Removes from pasta (the temporary folder when empty) the option files of this user
// whose process no longer runs; returns how many were removed.
int LimparOpcoesAbandonadas(const QString& pasta = QString());

// A registered file: removed and forgotten when the object goes, unless Largar() was
// called (for example once it was renamed into place).
class FicheiroProtegido {
 public:
  explicit FicheiroProtegido(const QString& caminho);
  ~FicheiroProtegido();
  FicheiroProtegido(const FicheiroProtegido&) = delete;
  FicheiroProtegido& operator=(const FicheiroProtegido&) = delete;

  void Largar();  // forgotten without being removed

 private:
  QString caminho_;
  int entrada_ = -1;
};

}  // namespace tabrivo
