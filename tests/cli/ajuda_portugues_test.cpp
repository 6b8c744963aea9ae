// Qt's own words of the command line ("Usage:", "Options:", its error texts) in Portuguese,
// in both programs.
#include <gtest/gtest.h>

#include "InstalacaoTeste.h"

using namespace tabrivo::teste;

// Runs three help screens (the general tabrivoctl one, a subcommand's, and the console program's)
// and requires each to exit 0 with the Portuguese headings and none of the English words listed in
// ingles.
TEST(AjudaEmPortugues, UsoEOpcoesDasDuasLinhasDeComando) {
  InstalacaoTeste inst;
  const QStringList ingles{QStringLiteral("Usage:"), QStringLiteral("Options:"),
                           QStringLiteral("Displays help"), QStringLiteral("Arguments:")};
  const ResultadoProcesso geral = inst.Correr({QStringLiteral("--help")});
  const ResultadoProcesso sub = inst.Correr({QStringLiteral("estado"), QStringLiteral("--help")});
  // The console program is started directly rather than through Correr, so it gets no
  // TABRIVO_PASTA; the offscreen platform lets it start without a display.
  const ResultadoProcesso consola = CorrerProcesso(QStringLiteral(TABRIVO_CONSOLA), {QStringLiteral("--help")},
                                                   {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
  for (const ResultadoProcesso* r : {&geral, &sub, &consola}) {
    ASSERT_EQ(r->codigo, 0) << Relatorio(*r);
    EXPECT_TRUE(r->saida.contains(QStringLiteral("Uso:"))) << Relatorio(*r);
    EXPECT_TRUE(r->saida.contains(QStringLiteral("Opções:"))) << Relatorio(*r);
    for (const QString& palavra : ingles) EXPECT_FALSE(r->saida.contains(palavra)) << Relatorio(*r);
  }
  // Qt's own error text of a wrong option.
  const ResultadoProcesso errada = inst.Correr({QStringLiteral("--opcao-falsa")});
  // Exit code 2 is the usage-error code checked throughout the command-line tests.
  EXPECT_EQ(errada.codigo, 2);
  EXPECT_FALSE(errada.erros.contains(QStringLiteral("Unknown option"))) << Relatorio(errada);
}
