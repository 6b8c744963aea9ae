#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <QWidget>
#include <ostream>
#include <stdexcept>

#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "support/InteracaoTeste.h"
#include "support/Janelas.h"

// Texts in failure messages.
inline void PrintTo(const QString& texto, std::ostream* os) { *os << '"' << texto.toStdString() << '"'; }

namespace tabrivo::teste {

// Each test gets its own application folder (and so its own tabrivo.ini) and starts from
// the built-in connection settings; the globals are put back afterwards.
class AmbienteShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pasta.isValid());
    pastaAnterior_ = qgetenv("TABRIVO_PASTA");
    qputenv("TABRIVO_PASTA", pasta.path().toLocal8Bit());
    ficheiroAnterior_ = FicheiroIni;
    FicheiroIni = CaminhoFicheiroIni();
    ligacaoAnterior_ = LigacaoBD();
    LigacaoBD() = clsLigacaoBD();
  }

  void TearDown() override {
    LigacaoBD() = ligacaoAnterior_;
    FicheiroIni = ficheiroAnterior_;
    if (pastaAnterior_.isNull())
      qunsetenv("TABRIVO_PASTA");
    else
      qputenv("TABRIVO_PASTA", pastaAnterior_);
  }

  QTemporaryDir pasta;
  InteracaoTeste interacao;

 private:
  QByteArray pastaAnterior_;
  QString ficheiroAnterior_;
  clsLigacaoBD ligacaoAnterior_;
};

}  // namespace tabrivo::teste
