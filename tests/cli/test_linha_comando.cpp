// tabrivoctl as a person or a script meets it: help, usage errors, the administrator
// login, the connection settings and the administrator password. No database needed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>

#include "InstalacaoTeste.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modEncriptacao.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

// Reads the port back through the connection-settings class, so the check does not depend on how
// the file lays out or scrambles its values.
QString PortaNoIni(const InstalacaoTeste& inst) {
  clsLigacaoBD d;
  d.ReadFromINI(inst.Ini());
  return d.Porta();
}

}  // namespace

TEST(Tabrivoctl, HelpAndVersionNeedNeitherLoginNorDisplay) {
  InstalacaoTeste inst;
  // A GUI application would abort here: no display and a platform that needs one.
  const QStringList semEcra{QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY="),
                            QStringLiteral("QT_QPA_PLATFORM=xcb")};

  // semEcra is appended after TABRIVO_PASTA and the empty administrator password, so help is asked
  // for with no login and no usable display.
  const ResultadoProcesso ajuda = inst.Correr({QStringLiteral("--help")}, semEcra);
  ASSERT_EQ(ajuda.codigo, 0) << Relatorio(ajuda);
  // The pattern requires each subcommand at the start of a line indented by two spaces, then
  // spaces and some text, so it must be listed with a description and not merely mentioned.
  for (const char* nome : {"estado", "ligacao", "mudar-password"})
    EXPECT_TRUE(ajuda.saida.contains(QRegularExpression(QStringLiteral("\\n  %1 +\\S").arg(nome))))
        << nome << "\n"
        << Relatorio(ajuda);

  const ResultadoProcesso versao = inst.Correr({QStringLiteral("--version")}, semEcra);
  EXPECT_EQ(versao.codigo, 0);
  // The version line begins with the program name and a space.
  EXPECT_TRUE(versao.saida.startsWith(QLatin1String("tabrivoctl "))) << Relatorio(versao);

  const struct {
    const char* subcomando;
    const char* mostra;
  } casos[] = {{"estado", "estado"}, {"ligacao", "definir"}, {"mudar-password", "--nova-password-ficheiro"}};
  for (const auto& c : casos) {
    const ResultadoProcesso r =
        inst.Correr({QString::fromLatin1(c.subcomando), QStringLiteral("--help")}, semEcra);
    EXPECT_EQ(r.codigo, 0) << Relatorio(r);
    EXPECT_TRUE(r.saida.contains(QLatin1String(c.mostra))) << Relatorio(r);
  }
}

// A wrong command line is refused with exit code 2 before any password is asked for
// (none is given here, so a login would fail with 1).
TEST(Tabrivoctl, UsageErrorsExitTwoBeforeTheLogin) {
  InstalacaoTeste inst;
  const QByteArray antes = inst.ConteudoIni();
  // The cases cover a missing or unknown subcommand or action, unknown options on either side of
  // the subcommand, missing and extra arguments, an unknown key, and mudar-password with no file.
  const QStringList casos[] = {
      {},
      {QStringLiteral("naoexiste")},
      {QStringLiteral("--opcao-falsa"), QStringLiteral("estado")},
      {QStringLiteral("estado"), QStringLiteral("--opcao-falsa")},
      {QStringLiteral("estado"), QStringLiteral("a-mais")},
      {QStringLiteral("--sim"), QStringLiteral("estado"), QStringLiteral("--nao")},
      {QStringLiteral("ligacao")},
      {QStringLiteral("ligacao"), QStringLiteral("apagar")},
      {QStringLiteral("ligacao"), QStringLiteral("mostrar"), QStringLiteral("a-mais")},
      {QStringLiteral("ligacao"), QStringLiteral("definir"), QStringLiteral("Porta")},
      {QStringLiteral("ligacao"), QStringLiteral("definir"), QStringLiteral("Cor"), QStringLiteral("azul")},
      {QStringLiteral("ligacao"), QStringLiteral("definir"), QStringLiteral("Porta"), QStringLiteral("1"),
       QStringLiteral("2")},
      // Not on a terminal, the new password can only come from a file.
      {QStringLiteral("mudar-password")},
  };
  for (const QStringList& args : casos) {
    const ResultadoProcesso r = inst.Correr(args);
    EXPECT_EQ(r.codigo, 2) << args.join(' ').toStdString() << "\n" << Relatorio(r);
    // Each usage error points the user to --help on stderr and writes nothing to stdout.
    EXPECT_TRUE(r.erros.contains(QLatin1String("--help"))) << Relatorio(r);
    EXPECT_TRUE(r.saida.isEmpty()) << Relatorio(r);
  }
  // None of the refused runs may touch the settings file.
  EXPECT_EQ(inst.ConteudoIni(), antes);
}

// Every source of the administrator password, their order, and what a refusal does:
// nothing is changed and "Password inválida!" is the answer.
TEST(Tabrivoctl, AdministratorLogin) {
  const QString senha = kPasswordAdministrador;
  // Every case runs the same action, setting Porta to 4242, in a fresh installation, so a success
  // shows as the new port in the file and a refusal as an unchanged file.
  const struct {
    const char* caso;
    QStringList antes;    // options before the subcommand
    QStringList depois;   // options after it
    QString ambiente;     // TABRIVO_ADMIN_PASSWORD
    // Null means the option is not given at all, which isNull() below tells apart from an empty
    // file; every case here that passes no file uses a null value.
    QByteArray ficheiro;  // contents of --password-ficheiro (null: no option)
    int codigo;
    const char* erro;
  } casos[] = {
      {"environment", {}, {}, senha, {}, 0, ""},
      {"wrong environment", {}, {}, QStringLiteral("toga#2024"), {}, 1, "Password inválida!"},
      {"file wins over environment, first line only",
       {},
       {},
       QStringLiteral("errada"),
       (senha + QStringLiteral("\r\nsegunda linha\n")).toUtf8(),
       0,
       ""},
      {"wrong file, right environment", {}, {}, senha, QByteArray("Toga#2024 \n"), 1, "Password inválida!"},
      {"stored name by default, others refused",
       {QStringLiteral("--utilizador"), QStringLiteral("admin")},
       {},
       senha,
       {},
       1,
       "Password inválida!"},
      {"name is case-sensitive",
       {},
       {QStringLiteral("--utilizador"), QStringLiteral("Gestor")},
       senha,
       {},
       1,
       "Password inválida!"},
      {"name after the subcommand",
       {},
       {QStringLiteral("--utilizador"), QStringLiteral("gestor")},
       senha,
       {},
       0,
       ""},
      {"no password anywhere", {}, {}, QString(), {}, 1, "TABRIVO_ADMIN_PASSWORD"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    InstalacaoTeste inst;
    const QByteArray antes = inst.ConteudoIni();
    QStringList args = c.antes;
    if (!c.ficheiro.isNull())
      args << QStringLiteral("--password-ficheiro") << inst.Ficheiro(QStringLiteral("senha.txt"), c.ficheiro);
    args << QStringLiteral("ligacao") << QStringLiteral("definir") << QStringLiteral("Porta")
         << QStringLiteral("4242") << c.depois;
    // With an empty c.ambiente, as in the last case, the variable is set but empty.
    const ResultadoProcesso r = inst.Correr(args, {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + c.ambiente});

    EXPECT_EQ(r.codigo, c.codigo) << Relatorio(r);
    // In success cases erro is "" and contains("") is always true, so this check only matters for
    // refusals.
    EXPECT_TRUE(r.erros.contains(QString::fromUtf8(c.erro))) << Relatorio(r);
    // The administrator password must never appear on either stream, whether the login succeeds or
    // not.
    EXPECT_FALSE(r.saida.contains(senha) || r.erros.contains(senha)) << Relatorio(r);
    if (c.codigo == 0)
      EXPECT_EQ(PortaNoIni(inst), QStringLiteral("4242"));
    else
      EXPECT_EQ(inst.ConteudoIni(), antes);
  }
}

TEST(Tabrivoctl, MissingPasswordFileIsAnError) {
  InstalacaoTeste inst;
  // Exit 1 rather than 2: naming a file is valid usage, and the failure is that the file is
  // missing, so the message must name the path.
  const QString falta = inst.Pasta() + QStringLiteral("/nao-existe.txt");
  const ResultadoProcesso r = inst.Correr(
      {QStringLiteral("--password-ficheiro"), falta, QStringLiteral("ligacao"), QStringLiteral("mostrar")});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_TRUE(r.erros.contains(falta)) << Relatorio(r);
}

// ligacao definir writes what the connection window writes; ligacao mostrar reads it back,
// the password only as "(definida)".
TEST(Tabrivoctl, LigacaoDefinirAndMostrarRoundTrip) {
  InstalacaoTeste inst;
  // The value holds ';', a space, '=' and a non-ASCII letter, which an ini value could split or
  // alter; it must be read back exactly as given.
  const QString segredo = QStringLiteral("p;ss wörd=1");
  const struct {
    const char* chave;  // any letter case
    QString valor;
    QString linha;  // as ligacao mostrar shows it
  } casos[] = {
      {"servidor", QStringLiteral("db.exemplo.pt"), QStringLiteral("Servidor: db.exemplo.pt")},
      {"BASEDADOS", QStringLiteral("escritório"), QStringLiteral("Basedados: escritório")},
      {"Utilizador", QStringLiteral("jurista"), QStringLiteral("Utilizador: jurista")},
      {"porta", QStringLiteral("3307"), QStringLiteral("Porta: 3307")},
      {"caminhoCentral", QStringLiteral("\\\\srv\\tabrivo"),
       QStringLiteral("CaminhoCentral: \\\\srv\\tabrivo")},
  };
  for (const auto& c : casos) {
    const ResultadoProcesso r = inst.CorrerAdmin(
        {QStringLiteral("ligacao"), QStringLiteral("definir"), QString::fromLatin1(c.chave), c.valor});
    ASSERT_EQ(r.codigo, 0) << c.chave << "\n" << Relatorio(r);
  }
  // "-" makes the value come from standard input; the trailing newline is not kept, since the
  // value read back later equals segredo.
  const ResultadoProcesso pw = inst.CorrerAdmin(
      {QStringLiteral("ligacao"), QStringLiteral("definir"), QStringLiteral("PASSWORD"), QStringLiteral("-")},
      (segredo + QStringLiteral("\n")).toUtf8());
  ASSERT_EQ(pw.codigo, 0) << Relatorio(pw);
  EXPECT_FALSE(pw.saida.contains(segredo) || pw.erros.contains(segredo)) << Relatorio(pw);

  const ResultadoProcesso mostrar = inst.CorrerAdmin({QStringLiteral("ligacao"), QStringLiteral("mostrar")});
  ASSERT_EQ(mostrar.codigo, 0) << Relatorio(mostrar);
  for (const auto& c : casos) EXPECT_TRUE(mostrar.saida.contains(c.linha + '\n')) << Relatorio(mostrar);
  EXPECT_TRUE(mostrar.saida.contains(QLatin1String("Password: (definida)\n"))) << Relatorio(mostrar);
  EXPECT_FALSE(mostrar.saida.contains(segredo) || mostrar.erros.contains(segredo));

  // The file holds every value, scrambled, readable by its owner only.
  clsLigacaoBD lida;
  lida.ReadFromINI(inst.Ini());
  EXPECT_EQ(lida.Servidor(), QStringLiteral("db.exemplo.pt"));
  EXPECT_EQ(lida.Basedados(), QStringLiteral("escritório"));
  EXPECT_EQ(lida.Password(), segredo);
  EXPECT_EQ(lida.CaminhoCentral(), QStringLiteral("\\\\srv\\tabrivo"));
  const QByteArray bruto = inst.ConteudoIni();
  // The test relies on Encriptar giving the same text tabrivoctl wrote, so the raw file can be
  // searched for the scrambled password.
  EXPECT_TRUE(bruto.contains(Encriptar(segredo).toLatin1()));
  // The plain password and the plain server name must not appear anywhere in the raw bytes.
  EXPECT_FALSE(bruto.contains("p;ss") || bruto.contains("db.exemplo.pt")) << bruto.constData();
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(inst.Ini()).constData(), &info), 0);
  // Only the owner's read and write bits may be set (0600); the other permission bits are masked
  // off.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(Tabrivoctl, LigacaoPasswordOnTheCommandLineWarnsAndEmptyInputFails) {
  InstalacaoTeste inst;
  const ResultadoProcesso literal =
      inst.CorrerAdmin({QStringLiteral("ligacao"), QStringLiteral("definir"), QStringLiteral("Password"),
                        QStringLiteral("visivel9")});
  EXPECT_EQ(literal.codigo, 0) << Relatorio(literal);
  // The warning must mention "-", the way to pass the password without it showing on the command
  // line.
  EXPECT_TRUE(literal.erros.contains(QLatin1String("\"-\""))) << Relatorio(literal);
  EXPECT_FALSE(literal.saida.contains(QLatin1String("visivel9")) ||
               literal.erros.contains(QLatin1String("visivel9")));

  const QByteArray antes = inst.ConteudoIni();
  // No input is given, so the value read for "-" is empty; this is refused with exit 1 and the
  // file stays as it was.
  const ResultadoProcesso vazia = inst.CorrerAdmin({QStringLiteral("ligacao"), QStringLiteral("definir"),
                                                    QStringLiteral("Password"), QStringLiteral("-")});
  EXPECT_EQ(vazia.codigo, 1) << Relatorio(vazia);
  EXPECT_EQ(inst.ConteudoIni(), antes);
}

// The current password is the login's, so a refused change never gets past the checks
// that follow it; the file is left as it was.
TEST(Tabrivoctl, MudarPasswordRefusals) {
  const struct {
    const char* caso;
    QString login;
    QByteArray nova;
    const char* erro;
  } casos[] = {
      {"three letters", kPasswordAdministrador, "abc\n",
       "A nova password deve ter pelo menos 4 letras ou números."},
      {"three letters in blanks", kPasswordAdministrador, "   abc  \n",
       "A nova password deve ter pelo menos 4 letras ou números."},
      {"empty file", kPasswordAdministrador, "", "A nova password deve ter pelo menos 4 letras ou números."},
      {"wrong current password", QStringLiteral("errada"), "valida123\n", "Password inválida!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    InstalacaoTeste inst;
    const QByteArray antes = inst.ConteudoIni();
    // Correr is used instead of CorrerAdmin so that each case can give its own login password.
    const ResultadoProcesso r =
        inst.Correr({QStringLiteral("mudar-password"), QStringLiteral("--nova-password-ficheiro"),
                     inst.Ficheiro(QStringLiteral("nova.txt"), c.nova)},
                    {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + c.login});
    EXPECT_EQ(r.codigo, 1) << Relatorio(r);
    EXPECT_TRUE(r.erros.contains(QString::fromUtf8(c.erro))) << Relatorio(r);
    EXPECT_EQ(inst.ConteudoIni(), antes);
  }
}

TEST(Tabrivoctl, MudarPasswordReplacesTheOldOne) {
  InstalacaoTeste inst;
  const QString nova = QStringLiteral("  Nova1  ");  // the blanks are part of it
  const ResultadoProcesso r =
      inst.CorrerAdmin({QStringLiteral("mudar-password"), QStringLiteral("--nova-password-ficheiro"),
                        inst.Ficheiro(QStringLiteral("nova.txt"), (nova + '\n').toUtf8())});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  // A successful change prints a confirmation.
  EXPECT_FALSE(r.saida.trimmed().isEmpty());
  // The new password is not stored in plain text.
  EXPECT_FALSE(inst.ConteudoIni().contains("Nova1"));

  // entrar returns only the exit code of ligacao mostrar; extra options come before the
  // subcommand, where global options such as --utilizador go.
  const auto entrar = [&](const QString& password, const QStringList& extra = {}) {
    return inst
        .Correr(extra + QStringList{QStringLiteral("ligacao"), QStringLiteral("mostrar")},
                {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + password})
        .codigo;
  };
  // The old password fails. "Nova1" without its blanks also fails, so the surrounding blanks
  // count. Only the exact "  Nova1  " succeeds.
  EXPECT_EQ(entrar(kPasswordAdministrador), 1);
  EXPECT_EQ(entrar(QStringLiteral("Nova1")), 1);
  EXPECT_EQ(entrar(nova), 0);
  // The administrator is "admin" from now on.
  EXPECT_EQ(entrar(nova, {QStringLiteral("--utilizador"), kAdministrador}), 1);
  // Together with the refusal of "gestor" just above, the change is shown to replace the stored
  // administrator name as well as the password.
  EXPECT_EQ(entrar(nova, {QStringLiteral("--utilizador"), QStringLiteral("admin")}), 0);
}
