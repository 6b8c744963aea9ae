/*
 * Shared standard output and error streams for the command-line tool, plus writers that show where
 * the settings file is and which connection settings are in force, with the password masked.
 */
#include "cli/Saida.h"

#include <cstdio>

#include <QFileInfo>

#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"

namespace tabrivo::cli {

QTextStream& Saida() {
  // One stream per process, created on first use, so every writer shares its buffer; callers flush
  // with Qt::endl or Qt::flush.
  static QTextStream fluxo(stdout);
  return fluxo;
}

QTextStream& Erros() {
  static QTextStream fluxo(stderr);
  return fluxo;
}

QString PasswordMascarada(const QString& password) {
  // Tells only whether a password is set, never its text.
  return password.isEmpty() ? QStringLiteral("(vazia)") : QStringLiteral("(definida)");
}

void EscreverFicheiroDefinicoes() {
  Saida() << "Ficheiro de definições: " << FicheiroIni << '\n'
          << (qEnvironmentVariableIsEmpty("TABRIVO_PASTA")
                  ? "  (na pasta do programa; a variável TABRIVO_PASTA escolhe outra pasta)\n"
                  : "  (na pasta da variável TABRIVO_PASTA)\n");
  if (!QFileInfo::exists(FicheiroIni)) Saida() << "  (não existe: valem as definições de origem)\n";
}

void EscreverDefinicoesLigacao(const clsLigacaoBD& d) {
  EscreverFicheiroDefinicoes();
  Saida() << "Servidor: " << d.Servidor() << '\n'
          << "Basedados: " << d.Basedados() << '\n'
          << "Utilizador: " << d.Utilizador() << '\n'
          << "Password: " << PasswordMascarada(d.Password()) << '\n'
          << "Porta: " << d.Porta() << '\n'
          << "CaminhoCentral: " << d.CaminhoCentral() << Qt::endl;
}

}  // namespace tabrivo::cli
