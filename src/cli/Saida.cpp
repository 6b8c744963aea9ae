#include "cli/Saida.h"

#include <cstdio>

#include "foundation/clsLigacaoBD.h"

namespace tabrivo::cli {

QTextStream& Saida() {
  static QTextStream fluxo(stdout);
  return fluxo;
}

QTextStream& Erros() {
  static QTextStream fluxo(stderr);
  return fluxo;
}

QString PasswordMascarada(const QString& password) {
  return password.isEmpty() ? QStringLiteral("(vazia)") : QStringLiteral("(definida)");
}

void EscreverDefinicoesLigacao(const clsLigacaoBD& d) {
  Saida() << "Servidor: " << d.Servidor() << '\n'
          << "Basedados: " << d.Basedados() << '\n'
          << "Utilizador: " << d.Utilizador() << '\n'
          << "Password: " << PasswordMascarada(d.Password()) << '\n'
          << "Porta: " << d.Porta() << '\n'
          << "CaminhoCentral: " << d.CaminhoCentral() << Qt::endl;
}

}  // namespace tabrivo::cli
