#pragma once

// A small installation for the folder import: lawyers, a department, VAT rates, an office on
// the new numbering with its digits (5 for clients, 3 for processes), an empty document root,
// and an origin tree built in a temporary folder of its own.

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <ostream>

#include "foundation/SistemaFicheiros.h"
#include "maintenance/ImportarProcessos.h"
#include "pastas_apoio.h"
#include "support/InteracaoTeste.h"
#include "verificar_apoio.h"

// Texts as text in the test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tabrivo::teste {

class ImportarPastasTeste : public PastasInstalacao {
 protected:
  void SetUp() override {
    PastasInstalacao::SetUp();
    if (HasFatalFailure()) return;
    // The codes the import makes are those of the new numbering: an office whose record says
    // it still uses the old one would hold codes against its own numbering.
    for (const char* sql : {"insert into configescritorio (Nome, TipoNumeracao, DigitosCodCliente, "
                            "DigitosCodProcesso, iva) values ('Escritório', 1, 5, 3, 23)",
                            "insert into configadvogados (Nome) values ('Rui'), ('Ana')",
                            "insert into departamentos (Nome) values ('Civil'), ('Laboral')",
                            "insert into iva (Nome) values ('6'), ('23')"})
      Executar(ligacao, QString::fromUtf8(sql));
    ASSERT_TRUE(origemDir.isValid());
    origem = origemDir.path() + QStringLiteral("/origem");
    ASSERT_TRUE(QDir().mkpath(origem));
  }

  importar::ParametrosImportarProcessos Parametros() const {
    importar::ParametrosImportarProcessos p;
    p.origem = origem;
    p.responsavel = QStringLiteral("Ana");
    p.departamento = QStringLiteral("Civil");
    p.gestor = QStringLiteral("Rui");
    p.iva = QStringLiteral("23");
    p.clienteInicial = QStringLiteral("1");
    p.raizDocumentos = SistemaFicheiros::RaizDocumentos(pasta->path());
    return p;
  }

  // Two clients A and B, each with two subfolders and one loose file.
  void ArvoreAB() {
    Ficheiro(origem, QStringLiteral("A/solto A.txt"), "sA");
    Ficheiro(origem, QStringLiteral("A/Contra 1/p1.txt"), "p1");
    Ficheiro(origem, QStringLiteral("A/Contra 2/fundo/p2.txt"), "p2");
    Ficheiro(origem, QStringLiteral("B/solto B.txt"), "sB");
    Ficheiro(origem, QStringLiteral("B/Outra 1/q1.txt"), "q1");
    ASSERT_TRUE(QDir().mkpath(origem + QStringLiteral("/B/Outra 2")));
    Ficheiro(origem, QStringLiteral("ignorado na origem.txt"), "x");
  }

  importar::ResultadoImportarProcessos Correr(const importar::ParametrosImportarProcessos& p) {
    return importar::Processar(ligacao, interacao, p);
  }

  // The rows of a query, their columns joined with "|".
  QStringList Linhas(const QString& sql, const QVariantList& valores = {}) {
    QStringList r;
    QSqlQuery q = Executar(ligacao, sql, valores);
    const int n = q.record().count();
    while (q.next()) {
      QStringList c;
      for (int i = 0; i < n; ++i) c << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
      r << c.join(QLatin1Char('|'));
    }
    return r;
  }

  // The health check's findings on this installation.
  QStringList Achados() { return AchadosVerificacao(ligacao, raiz); }

  QStringList Clientes() { return Linhas(QStringLiteral("select codcliente, nome from clientes order by 1")); }
  QStringList Processos() {
    return Linhas(QStringLiteral("select codprocesso, codcliente, natureza, contraria from processos order by 1"));
  }

  QTemporaryDir origemDir;
  QString origem;
  InteracaoTeste interacao;
};

}  // namespace tabrivo::teste
