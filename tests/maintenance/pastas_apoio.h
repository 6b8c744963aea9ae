#pragma once

// A small installation for the folder tools: clients and processes inserted with bound
// values into a fresh database, and real folders under its temporary central path.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include "foundation/modADO.h"
#include "support/BaseDadosTeste.h"

namespace tabrivo::teste {

class PastasInstalacao : public BaseDadosTeste {
 protected:
  void SetUp() override {
    BaseDadosTeste::SetUp();
    if (HasFatalFailure()) return;
    raiz = pasta->filePath(QStringLiteral("documentos/pendentes"));
    ASSERT_TRUE(QDir().mkpath(raiz));
  }

  void Cliente(const QString& codigo) {
    Executar(ligacao, QStringLiteral("insert into clientes (codcliente, nome) values (?, ?)"),
             {codigo, QStringLiteral("Cliente ") + codigo});
  }

  void Processo(const QString& cliente, const QString& codigo) {
    Executar(ligacao, QStringLiteral("insert into processos (codprocesso, codcliente) values (?, ?)"),
             {codigo, cliente});
  }

  // A file under base (folders made as needed) holding conteudo.
  static void Ficheiro(const QString& base, const QString& relativo, const QByteArray& conteudo = "doc") {
    const QString caminho = QDir(base).filePath(relativo);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(caminho).absolutePath()));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }

  static QByteArray Ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Every entry under base, relative, sorted; folders end with "/".
  static QStringList Arvore(const QString& base) {
    QStringList r;
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      r << QDir(base).relativeFilePath(it.filePath()) +
               (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    r.sort();
    return r;
  }

  QString raiz;
};

}  // namespace tabrivo::teste
