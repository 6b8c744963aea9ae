#pragma once

// An installation folder for the real tabrivoctl: a temporary folder named by
// TABRIVO_PASTA, holding a tabrivo.ini whose administrator is "gestor" with a password
// kept the old, scrambled way.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "foundation/clsLigacaoBD.h"
#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"
#include "support/BaseDadosTeste.h"

namespace tabrivo::teste {

inline const QString kAdministrador = QStringLiteral("gestor");
inline const QString kPasswordAdministrador = QStringLiteral("Toga#2024");

class InstalacaoTeste {
 public:
  InstalacaoTeste() {
    EXPECT_TRUE(pasta_.isValid());
    EscreverIni(Ini(), QStringLiteral("Admin"), QStringLiteral("Username"), Encriptar(kAdministrador));
    EscreverIni(Ini(), QStringLiteral("Admin"), QStringLiteral("Password"),
                Encriptar(kPasswordAdministrador));
  }

  QString Pasta() const { return pasta_.path(); }
  QString Ini() const { return pasta_.filePath(QStringLiteral("tabrivo.ini")); }

  // What the connection window would save.
  void EscreverLigacao(const clsLigacaoBD& definicoes) const { definicoes.WriteToINI(Ini()); }

  QByteArray ConteudoIni() const {
    QFile f(Ini());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // A file in the installation folder holding texto (e.g. a password file).
  QString Ficheiro(const QString& nome, const QByteArray& texto) const {
    const QString caminho = pasta_.filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
    return caminho;
  }

  // tabrivoctl with no administrator password from the environment, unless ambiente gives one.
  ResultadoProcesso Correr(const QStringList& argumentos, const QStringList& ambiente = {},
                           const QByteArray& entrada = {}) const {
    return CorrerProcesso(
        QStringLiteral(TABRIVOCTL), argumentos,
        QStringList{QStringLiteral("TABRIVO_PASTA=") + Pasta(), QStringLiteral("TABRIVO_ADMIN_PASSWORD=")} +
            ambiente,
        entrada);
  }

  // tabrivoctl after a correct login through TABRIVO_ADMIN_PASSWORD.
  ResultadoProcesso CorrerAdmin(const QStringList& argumentos, const QByteArray& entrada = {}) const {
    return Correr(argumentos, {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + kPasswordAdministrador}, entrada);
  }

 private:
  QTemporaryDir pasta_;
};

// Everything a run wrote, for messages on failure.
inline std::string Relatorio(const ResultadoProcesso& r) {
  return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3")
      .arg(r.codigo)
      .arg(r.saida, r.erros)
      .toStdString();
}

}  // namespace tabrivo::teste
