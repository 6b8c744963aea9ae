// Dump and restore through the real clients against the test server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "dbadmin/AmbienteCopia.h"
#include "dbadmin/ComandosCopia.h"
#include "dbadmin/ProcessosFilhos.h"
#include "foundation/ErroTabrivo.h"
#include "support/InteracaoTeste.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

class ComandosCopia : public AmbienteCopia {
 protected:
  bool Copiar(const QString& bd, const QString& pastaDestino, QString& erro, Interacao* interacao = nullptr,
              QString* ficheiro = nullptr) {
    return CopiarBaseDados(definicoes.Servidor(), bd, definicoes.Utilizador(), definicoes.Password(),
                           definicoes.Porta(), pastaDestino, erro, interacao, ficheiro);
  }

  QString Exportar(const QString& bd, const QString& pastaDestino) {
    return ExportarBaseDados(definicoes.Servidor(), bd, definicoes.Utilizador(), definicoes.Password(),
                             definicoes.Porta(), pastaDestino);
  }

  void Repor(const QString& bd, const QString& ficheiro) {
    CriarReporBaseDados(definicoes.Servidor(), bd, definicoes.Utilizador(), definicoes.Password(),
                        definicoes.Porta(), ficheiro);
  }

  // The description that Repor raises; empty when it succeeds.
  QString ErroRepor(const QString& bd, const QString& ficheiro) {
    try {
      Repor(bd, ficheiro);
    } catch (const ErroTabrivo& e) {
      return e.Descricao();
    }
    return QString();
  }

  // A program in the application folder: a shell script.
  void ClienteFalso(const QString& nome, const QByteArray& corpo) {
    QFile f(aplicacao.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + corpo);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
};

TEST_F(ComandosCopia, DumpAndRestoreRoundTrip) {
  const QMap<QString, QString> original = Conteudo(basedados);
  ASSERT_GE(original.size(), 30);
  ASSERT_EQ(original.value(QStringLiteral("clientes")).section(QLatin1Char('/'), 0, 0), "3");

  const QString ficheiro = Exportar(basedados, pasta->path());
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral("^%1/%2_\\d{14}\\.sql$")
                      .arg(QRegularExpression::escape(pasta->path()), QRegularExpression::escape(basedados)))
                  .match(ficheiro)
                  .hasMatch())
      << ficheiro.toStdString();
  EXPECT_EQ(Ficheiros(pasta->path()), QStringList{QFileInfo(ficheiro).fileName()});

  const QString copia = OutraBaseDados(QStringLiteral("_r"));
  Repor(copia, ficheiro);
  EXPECT_EQ(Conteudo(copia), original);
}

// Blanks, quotes and shell characters in the folder and in both database names.
TEST_F(ComandosCopia, NamesWithBlanksQuotesAndShellCharactersAreJustNames) {
  const QString origem = CriarOutraBaseDados(QStringLiteral(" o'r \"$(x)`;"), 5);
  const QString destino = pasta->filePath(QStringLiteral("a b 'c' $HOME;&"));
  ASSERT_TRUE(QDir().mkpath(destino));

  QString erro, ficheiro;
  ASSERT_TRUE(Copiar(origem, destino, erro, nullptr, &ficheiro)) << erro.toStdString();
  EXPECT_TRUE(QFileInfo(ficheiro).fileName().startsWith(origem + QLatin1Char('_'))) << ficheiro.toStdString();
  EXPECT_EQ(QFileInfo(ficheiro).absolutePath(), destino);

  const QString copia = OutraBaseDados(QStringLiteral(" c\\p 'y' |"));
  Repor(copia, ficheiro);
  EXPECT_EQ(Conteudo(copia), Conteudo(origem));
  EXPECT_EQ(Conteudo(copia).value(QStringLiteral("so_aqui")).section(QLatin1Char('/'), 0, 0), "5");
}

TEST_F(ComandosCopia, FailedDumpReportsTheClientTextAndLeavesNoFile) {
  const struct {
    const char* caso;
    QString basedados;
    QString password;
    QString subpasta;
    const char* texto;
  } casos[] = {
      {"wrong password", basedados, QStringLiteral("errada"), QString(), "Access denied"},
      {"unknown database", basedados + QStringLiteral("_nao_existe"), definicoes.Password(), QString(),
       "Unknown database"},
      {"missing folder", basedados, definicoes.Password(), QStringLiteral("nao/existe"), "nao/existe"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const QString destino = c.subpasta.isEmpty() ? pasta->path() : pasta->filePath(c.subpasta);
    QString erro;
    EXPECT_FALSE(CopiarBaseDados(definicoes.Servidor(), c.basedados, definicoes.Utilizador(), c.password,
                                 definicoes.Porta(), destino, erro));
    EXPECT_TRUE(erro.contains(QLatin1String(c.texto))) << erro.toStdString();
    EXPECT_EQ(Ficheiros(pasta->path()), QStringList());

    try {
      ExportarBaseDados(definicoes.Servidor(), c.basedados, definicoes.Utilizador(), c.password,
                        definicoes.Porta(), destino);
      ADD_FAILURE() << "no error raised";
    } catch (const ErroTabrivo& e) {
      EXPECT_EQ(e.Numero(), ErroPrograma);
      EXPECT_TRUE(e.Descricao().startsWith(QStringLiteral("Erro na cópia da base de dados:\r\n")))
          << e.what();
      EXPECT_TRUE(e.Descricao().contains(QLatin1String(c.texto))) << e.what();
    }
    EXPECT_EQ(Ficheiros(pasta->path()), QStringList());
  }
}

TEST_F(ComandosCopia, ExistingDatabaseIsRefusedAtTheCreateStepAndNothingIsLoaded) {
  const QString outra = CriarOutraBaseDados(QStringLiteral("_o"), 3);
  const QString ficheiro = Exportar(outra, pasta->path());
  const QMap<QString, QString> antes = Conteudo(basedados);

  const QString erro = ErroRepor(basedados, ficheiro);
  EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro na criação da base de dados:"))) << erro.toStdString();
  EXPECT_TRUE(erro.contains(QLatin1String("database exists"))) << erro.toStdString();
  EXPECT_EQ(Conteudo(basedados), antes);
  EXPECT_FALSE(Conteudo(basedados).contains(QStringLiteral("so_aqui")));
}

TEST_F(ComandosCopia, FailedLoadIsReportedAfterTheCreateStep) {
  QFile estragado(pasta->filePath(QStringLiteral("estragado.sql")));
  ASSERT_TRUE(estragado.open(QIODevice::WriteOnly));
  estragado.write("create table a (id int);\nisto nao e sql;\n");
  estragado.close();

  const struct {
    const char* caso;
    QString ficheiro;
    const char* texto;
  } casos[] = {
      {"not sql", estragado.fileName(), "ERROR 1064"},
      {"missing file", pasta->filePath(QStringLiteral("nao existe.sql")), "nao existe.sql"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const QString bd = OutraBaseDados(QStringLiteral("_l%1").arg(++n));
    const QString erro = ErroRepor(bd, c.ficheiro);
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro na reposição da base de dados:"))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QLatin1String(c.texto))) << erro.toStdString();
    EXPECT_TRUE(Existe(bd));
  }
}

// While a dump waits for a table lock: no password in any argument list, the option file
// (the first argument) is private and holds it, and it is gone afterwards. The first dump
// is cancelled and leaves nothing; the second is let through.
TEST_F(ComandosCopia, PasswordOnlyInAPrivateOptionFileAndCancelLeavesNoFile) {
  const QString bd = CriarOutraBaseDados(QStringLiteral("_t"), 1000);
  Ligacao trinco = AbrirLigacao(DefinicoesServidor(bd));
  Executar(trinco, QStringLiteral("lock tables so_aqui write"));

  for (const bool cancelar : {true, false}) {
    SCOPED_TRACE(cancelar ? "cancelled" : "completed");
    InteracaoTeste interacao;
    std::atomic<bool> acabou{false}, ok{false}, cancelada{false};
    QString erro, ficheiro;
    std::thread trabalho([&] {
      try {
        ok = Copiar(bd, pasta->path(), erro, &interacao, &ficheiro);
      } catch (const CopiaCancelada&) {
        cancelada = true;
      }
      acabou = true;
    });

    const QStringList argumentos =
        EsperarFilho({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    ASSERT_FALSE(argumentos.isEmpty()) << "the dump never started";
    for (const QStringList& p : ProcessosFilhos())
      for (const QString& a : p) EXPECT_FALSE(a.contains(definicoes.Password())) << a.toStdString();
    ASSERT_GE(argumentos.size(), 2);
    ASSERT_TRUE(argumentos.at(1).startsWith(QLatin1String("--defaults-extra-file=")));
    const QString opcoes = argumentos.at(1).section(QLatin1Char('='), 1);
    struct stat estado {};
    ASSERT_EQ(::stat(QFile::encodeName(opcoes).constData(), &estado), 0);
    EXPECT_EQ(estado.st_mode & 0777, 0600u);
    QFile f(opcoes);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(definicoes.Password().toUtf8()));
    EXPECT_FALSE(acabou);

    if (cancelar) {
      interacao.cancelado = true;
    } else {
      Executar(trinco, QStringLiteral("unlock tables"));
    }
    trabalho.join();
    EXPECT_FALSE(QFile::exists(opcoes));
    if (cancelar) {
      EXPECT_TRUE(cancelada);
      EXPECT_EQ(Ficheiros(pasta->path()), QStringList());
    } else {
      EXPECT_TRUE(ok) << erro.toStdString();
      EXPECT_EQ(Ficheiros(pasta->path()), QStringList{QFileInfo(ficheiro).fileName()});
    }
  }
}

// The application folder is searched before PATH, each name in turn; a client that exits
// with 0 but writes on its error stream has failed, and its partial dump goes.
TEST_F(ComandosCopia, ClientsComeFromTheApplicationFolderFirstThenPath) {
  ClienteFalso(QStringLiteral("mysqldump"),
               "for a in \"$@\"; do case \"$a\" in --result-file=*) echo parcial > \"${a#--result-file=}\";; "
               "esac; done\necho 'aviso do mysqldump' >&2\nexit 0\n");
  QString erro;
  EXPECT_FALSE(Copiar(basedados, pasta->path(), erro));
  EXPECT_EQ(erro, "aviso do mysqldump");
  EXPECT_EQ(Ficheiros(pasta->path()), QStringList());

  ClienteFalso(QStringLiteral("mariadb-dump"), "exit 7\n");
  EXPECT_FALSE(Copiar(basedados, pasta->path(), erro));
  EXPECT_EQ(erro, "O programa mariadb-dump terminou com o código 7.");

  ClienteFalso(QStringLiteral("mariadb"), "echo 'mariadb falso' >&2\n");
  EXPECT_EQ(CriarBaseDadosReposicao(definicoes.Servidor(), OutraBaseDados(QStringLiteral("_f")),
                                    definicoes.Utilizador(), definicoes.Password(), definicoes.Porta()),
            "mariadb falso");

  // Neither in the application folder nor on PATH.
  QFile::remove(aplicacao.filePath(QStringLiteral("mysqldump")));
  QFile::remove(aplicacao.filePath(QStringLiteral("mariadb-dump")));
  QTemporaryDir vazia;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", vazia.path().toLocal8Bit());
  EXPECT_FALSE(Copiar(basedados, pasta->path(), erro));
  qputenv("PATH", path);
  EXPECT_TRUE(erro.contains(QLatin1String("mariadb-dump")) && erro.contains(QLatin1String("mysqldump")))
      << erro.toStdString();
  EXPECT_TRUE(erro.contains(aplicacao.path())) << erro.toStdString();
  EXPECT_EQ(Ficheiros(pasta->path()), QStringList());
}

}  // namespace
