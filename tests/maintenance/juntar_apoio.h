/*
 * A shared fixture for tests that move processes between clients. SetUp first runs the database
 * fixture's own setup, then points TABRIVO_PASTA at the temporary folder so the application folder
 * and its activity log are the test's own; TearDown puts the earlier value back before the base
 * teardown. Cliente, Processos and Documento add rows through bound inserts, and PastaProcesso
 * creates matching folders under raiz. Linhas flattens query results into strings, so whole tables
 * compare in a single assertion. Parametros fills the move's parameters, deriving the document
 * root from the same temporary path.
 */
#pragma once

// A small installation for moving processes between clients: bound inserts into a fresh
// database and real folders under its temporary central path, which is also the
// application folder (the activity log lands there).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "foundation/SistemaFicheiros.h"
#include "foundation/modADO.h"
#include "maintenance/JuntarProcessos.h"
#include "support/BaseDadosTeste.h"

namespace tabrivo::teste {

class JuntarTeste : public BaseDadosTeste {
 protected:
  void SetUp() override {
    BaseDadosTeste::SetUp();
    // Returns before touching the environment if the base fixture already failed.
    if (HasFatalFailure()) return;
    // qgetenv yields a default-constructed, null array when the variable is unset, which lets
    // TearDown tell "unset" apart from "set to empty".
    pastaAnterior_ = qgetenv("TABRIVO_PASTA");
    qputenv("TABRIVO_PASTA", pasta->path().toUtf8());
    raiz = pasta->filePath(QStringLiteral("documentos/pendentes"));
  }

  void TearDown() override {
    if (pastaAnterior_.isNull())
      qunsetenv("TABRIVO_PASTA");
    else
      qputenv("TABRIVO_PASTA", pastaAnterior_);
    BaseDadosTeste::TearDown();
  }

  void Cliente(const QString& codigo) {
    Executar(ligacao, QStringLiteral("insert into clientes (codcliente, nome) values (?, ?)"),
             {codigo, QStringLiteral("Cliente ") + codigo});
  }

  void Processos(const QString& cliente, const QStringList& codigos) {
    for (const QString& c : codigos)
      Executar(ligacao, QStringLiteral("insert into processos (codprocesso, codcliente) values (?, ?)"),
               {c, cliente});
  }

  // A process folder holding one document whose content is the process code.
  QString PastaProcesso(const QString& cliente, const QString& processo,
                        const QString& documento = QStringLiteral("doc.txt")) {
    const QString caminho = raiz + QLatin1Char('/') + cliente + QLatin1Char('/') + processo;
    EXPECT_TRUE(QDir().mkpath(caminho));
    QFile f(caminho + QLatin1Char('/') + documento);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The document's content is its process code, so a test can later read it and see which
    // process a moved file came from.
    f.write(processo.toUtf8());
    return caminho;
  }

  QString Conteudo(const QString& ficheiro) {
    QFile f(ficheiro);
    // "<missing>" keeps an absent file from looking like an empty one.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
  }

  void Documento(const QString& cliente, const QString& processo, const QString& caminho) {
    Executar(ligacao,
             QStringLiteral("insert into arqdoc (codcliente, codprocesso, caminho) values (?, ?, ?)"),
             {cliente, processo, caminho});
  }

  // The rows of a query, their columns joined with "|".
  QStringList Linhas(const QString& sql, const QVariantList& valores = {}) {
    QStringList r;
    QSqlQuery q = Executar(ligacao, sql, valores);
    // NULL is rendered as the text "NULL" so it differs from an empty string; a row ("00001.0001",
    // NULL) becomes "00001.0001|NULL".
    const int n = q.record().count();
    while (q.next()) {
      QStringList c;
      for (int i = 0; i < n; ++i) c << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
      r << c.join(QLatin1Char('|'));
    }
    return r;
  }

  QStringList ProcessosDe(const QString& cliente) {
    return Linhas(QStringLiteral("select codprocesso from processos where codcliente=? order by codprocesso"),
                  {cliente});
  }

  juntar::ParametrosJuntarProcessos Parametros(const QString& origem, const QString& destino,
                                               const QString& inicial = QString(),
                                               const QString& final = QString(),
                                               const QString& mascara = QString()) {
    juntar::ParametrosJuntarProcessos p;
    p.origem = origem;
    p.destino = destino;
    p.inicial = inicial;
    p.final = final;
    p.mascara = mascara;
    p.raizDocumentos = SistemaFicheiros::RaizDocumentos(pasta->path());
    return p;
  }

  // "old>new" for each process of a plan.
  static QStringList Pares(const juntar::PlanoJuntarProcessos& plano) {
    QStringList r;
    // For example "00001.0001>00023.0006".
    for (const auto& l : plano.processos) r << l.antigo + QLatin1Char('>') + l.novo;
    return r;
  }

  QString LogActividade() {
    QFile f(pasta->filePath(QStringLiteral("tabrivo.log")));
    // Gives an empty string when no log was written, so a test can check that nothing was logged.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QString raiz;  // the document root as the installation has it

 private:
  // Holds the environment value restored by TearDown.
  QByteArray pastaAnterior_;
};

}  // namespace tabrivo::teste
