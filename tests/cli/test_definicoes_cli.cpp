// tabrivoctl and settings it cannot trust or cannot store: an error that names the file,
// never the built-in credentials; a value the file's code page would alter is refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "InstalacaoTeste.h"
#include "foundation/clsLigacaoBD.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

void Substituir(const QString& caminho, const QByteArray& dados) {
  QFile::remove(caminho);
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(dados);
}

// With the built-in administrator password, which an unreadable file would let in.
TEST(TabrivoctlDefinicoes, UntrustedSettingsStopTheRunNamingTheFile) {
  const struct {
    const char* caso;
    std::function<void(const InstalacaoTeste&)> estragar;
  } casos[] = {
      {"a folder in its place",
       [](const InstalacaoTeste& i) {
         QFile::remove(i.Ini());
         ASSERT_TRUE(QDir().mkdir(i.Ini()));
       }},
      {"binary data",
       [](const InstalacaoTeste& i) {
         Substituir(i.Ini(), QByteArray("\x7f"
                                        "ELF\x02\x01\x01\0\0",
                                        9));
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    InstalacaoTeste inst;
    c.estragar(inst);
    const QByteArray antes = inst.ConteudoIni();
    for (const QStringList& args : {QStringList{QStringLiteral("ligacao"), QStringLiteral("mostrar")},
                                    QStringList{QStringLiteral("ligacao"), QStringLiteral("definir"),
                                                QStringLiteral("Porta"), QStringLiteral("1")}}) {
      const ResultadoProcesso r = inst.Correr(args, {QStringLiteral("TABRIVO_ADMIN_PASSWORD=pilum")});
      EXPECT_EQ(r.codigo, 1) << Relatorio(r);
      EXPECT_TRUE(r.erros.contains(inst.Ini())) << Relatorio(r);
      EXPECT_FALSE(r.saida.contains(QLatin1String("Servidor:"))) << Relatorio(r);
    }
    EXPECT_EQ(inst.ConteudoIni(), antes);
  }
}

// A file saved by an editor that writes a UTF-8 byte-order mark still logs in and reads.
TEST(TabrivoctlDefinicoes, ByteOrderMarkIsSkipped) {
  InstalacaoTeste inst;
  clsLigacaoBD d;
  d.setServidor(QStringLiteral("db.exemplo.pt"));
  inst.EscreverLigacao(d);
  Substituir(inst.Ini(), "\xEF\xBB\xBF" + inst.ConteudoIni());
  const ResultadoProcesso r = inst.CorrerAdmin({QStringLiteral("ligacao"), QStringLiteral("mostrar")});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_TRUE(r.saida.contains(QLatin1String("Servidor: db.exemplo.pt\n"))) << Relatorio(r);
}

// The database password is stored through the code page (Windows-1252): one it cannot hold
// would come back altered, so it is refused and the file stays as it was.
TEST(TabrivoctlDefinicoes, PasswordOutsideTheCodePageIsRefused) {
  InstalacaoTeste inst;
  const QByteArray antes = inst.ConteudoIni();
  const ResultadoProcesso r = inst.CorrerAdmin(
      {QStringLiteral("ligacao"), QStringLiteral("definir"), QStringLiteral("Password"), QStringLiteral("-")},
      QStringLiteral("łódź-2024\n").toUtf8());
  EXPECT_EQ(r.codigo, 1) << Relatorio(r);
  EXPECT_TRUE(
      r.erros.contains(QStringLiteral("A password da base de dados tem caracteres que o ficheiro de "
                                      "definições (Windows-1252) não consegue guardar")))
      << Relatorio(r);
  EXPECT_FALSE(r.erros.contains(QStringLiteral("łódź"))) << Relatorio(r);
  EXPECT_EQ(inst.ConteudoIni(), antes);

  // Letters the code page holds are stored and read back as typed.
  const ResultadoProcesso aceite = inst.CorrerAdmin(
      {QStringLiteral("ligacao"), QStringLiteral("definir"), QStringLiteral("Password"), QStringLiteral("-")},
      QStringLiteral("Ação-€-2024\n").toUtf8());
  ASSERT_EQ(aceite.codigo, 0) << Relatorio(aceite);
  clsLigacaoBD lida;
  lida.ReadFromINI(inst.Ini());
  EXPECT_EQ(lida.Password(), QStringLiteral("Ação-€-2024"));
}

}  // namespace
