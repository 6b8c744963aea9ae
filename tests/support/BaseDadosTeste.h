#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"

namespace tabrivo::teste {

// The private test server, from the variables that scripts/mariadb-sandbox env prints.
clsLigacaoBD DefinicoesServidor(const QString& basedados = QString());
// The root password of the test server.
QString PasswordRoot();

// Runs a file of statements separated by ";" at line ends (the fixtures' form).
void ExecutarFicheiroSql(Ligacao& ligacao, const QString& caminho);

// A fresh database built from tests/fixtures/schema.sql (or empty), dropped at the end,
// and a fresh temporary folder. Each test of a derived fixture gets its own.
class BaseDadosTeste : public ::testing::Test {
 protected:
  // Whether SetUp loads the product schema.
  virtual bool ComEsquema() const { return true; }

  void SetUp() override;
  void TearDown() override;

  // Settings that reach the test database; CaminhoCentral is the temporary folder.
  clsLigacaoBD definicoes;
  QString basedados;
  std::unique_ptr<QTemporaryDir> pasta;
  Ligacao ligacao;
};

// Runs a program and collects what it wrote.
struct ResultadoProcesso {
  int codigo = -1;
  QString saida;
  QString erros;
};
ResultadoProcesso CorrerProcesso(const QString& programa, const QStringList& argumentos,
                                 const QStringList& ambienteExtra = {}, const QByteArray& entrada = {},
                                 int segundosLimite = 120);

}  // namespace tabrivo::teste
