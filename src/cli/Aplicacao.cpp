/*
 * Parses the tabrivoctl command line in two passes and runs the chosen subcommand. A first parser
 * reads the global options and stops at the first positional argument, the subcommand's name. A
 * second parser, built from that subcommand's own options plus the same global ones, reads the
 * rest. Only then is the settings file checked, the administrator logged in, the connection
 * settings read and the command executed with a context holding the interaction and the
 * credentials. Usage errors, Tabrivo errors and other standard exceptions become exit codes and
 * messages on standard error.
 */
#include "cli/Aplicacao.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <optional>

#include "cli/InteracaoCli.h"
#include "cli/LoginAdministrador.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "cli/Terminal.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "foundation/modIni.h"

namespace tabrivo::cli {

namespace {

const QString kSim = QStringLiteral("sim");
const QString kNao = QStringLiteral("nao");
const QString kUtilizador = QStringLiteral("utilizador");
const QString kPasswordFicheiro = QStringLiteral("password-ficheiro");

// Accepted both before and after the subcommand's name.
void AdicionarOpcoesGlobais(QCommandLineParser& p) {
  p.addOption({kSim, QStringLiteral("Responde \"sim\" a todas as perguntas.")});
  p.addOption({kNao, QStringLiteral("Responde \"não\" a todas as perguntas.")});
  p.addOption({kUtilizador, QStringLiteral("Nome do administrador (por omissão, o guardado em tabrivo.ini)."),
               QStringLiteral("nome")});
  p.addOption({kPasswordFicheiro,
               QStringLiteral("Lê a password do administrador da primeira linha deste ficheiro. Sem ela, "
                              "vale a variável %1; sem esta, pergunta-se no terminal.")
                   .arg(QLatin1String(kVariavelPassword)),
               QStringLiteral("ficheiro")});
}

// Appends one line per subcommand to the parser's own help, with names padded to the longest name
// plus two spaces; with names of 7 and 11 characters, every summary starts 15 characters into its
// line, after the two-space indent.
QString TextoAjudaGeral(const QCommandLineParser& p) {
  QString texto = p.helpText();
  texto += QStringLiteral("\nSubcomandos:\n");
  qsizetype largura = 0;
  for (const Subcomando* s : Subcomandos()) largura = std::max(largura, s->nome.size());
  for (const Subcomando* s : Subcomandos())
    texto += QStringLiteral("  ") + s->nome.leftJustified(largura + 2) + s->resumo + QLatin1Char('\n');
  texto += QStringLiteral(
      "\n\"tabrivoctl SUBCOMANDO --help\" mostra as opções de cada um.\n"
      "Códigos de saída: 0 sucesso, 1 erro, 2 uso incorrecto da linha de comando.\n");
  return texto;
}

// Value of a global option given after the subcommand (wins) or before it.
QString ValorGlobal(const QCommandLineParser& sub, const QCommandLineParser& geral, const QString& nome) {
  return sub.isSet(nome) ? sub.value(nome) : geral.value(nome);
}

// True when the option appears in either position, so --sim given before the subcommand and --nao
// after it still clash.
bool Definida(const QCommandLineParser& sub, const QCommandLineParser& geral, const QString& nome) {
  return sub.isSet(nome) || geral.isSet(nome);
}

int Correr(const QStringList& argumentos, QString& nomeSubcomando) {
  const QString programa = argumentos.value(0, QStringLiteral("tabrivoctl"));

  QCommandLineParser geral;
  geral.setApplicationDescription(QStringLiteral("Consola de manutenção do Tabrivo na linha de comando."));
  // Everything after the first positional argument is left unparsed, so the subcommand's own
  // options reach the second parser instead of being rejected here as unknown.
  geral.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  const QCommandLineOption ajuda = geral.addHelpOption();
  const QCommandLineOption versao = geral.addVersionOption();
  AdicionarOpcoesGlobais(geral);
  geral.addPositionalArgument(QStringLiteral("subcomando"), QStringLiteral("O subcomando a correr (abaixo)."),
                              QStringLiteral("subcomando [argumentos]"));
  if (!geral.parse(argumentos)) throw ErroUso(geral.errorText());
  if (geral.isSet(ajuda) || geral.isSet(QStringLiteral("help-all"))) {
    Saida() << TextoAjudaGeral(geral) << Qt::flush;
    return SaidaSucesso;
  }
  if (geral.isSet(versao)) {
    Saida() << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << Qt::endl;
    return SaidaSucesso;
  }

  // resto holds the subcommand's name followed by every argument after it.
  const QStringList resto = geral.positionalArguments();
  if (resto.isEmpty()) throw ErroUso(QStringLiteral("Falta o subcomando."));
  const Subcomando* subcomando = ProcurarSubcomando(resto.constFirst());
  if (!subcomando) throw ErroUso(QStringLiteral("Subcomando desconhecido: \"%1\".").arg(resto.constFirst()));
  nomeSubcomando = subcomando->nome;

  QCommandLineParser sub;
  sub.setApplicationDescription(subcomando->descricao.isEmpty()
                                    ? subcomando->resumo
                                    : subcomando->resumo + QStringLiteral("\n\n") + subcomando->descricao);
  const QCommandLineOption ajudaSub = sub.addHelpOption();
  // The name itself is the first positional argument, so the usage line shows it.
  sub.addPositionalArgument(subcomando->nome, QStringLiteral("Este subcomando."), subcomando->nome);
  std::unique_ptr<Comando> comando = subcomando->criar();
  comando->DefinirOpcoes(sub);
  AdicionarOpcoesGlobais(sub);
  // The program name is put back in front because parse takes the first element as the program,
  // not as an argument.
  if (!sub.parse(QStringList{programa} + resto)) throw ErroUso(sub.errorText());
  if (sub.isSet(ajudaSub) || sub.isSet(QStringLiteral("help-all"))) {
    Saida() << sub.helpText() << Qt::flush;
    return SaidaSucesso;
  }

  std::optional<Resposta> respostaFixa;
  if (Definida(sub, geral, kSim) && Definida(sub, geral, kNao))
    throw ErroUso(QStringLiteral("--sim e --nao não podem ser usadas juntas."));
  // After the clash check at most one of --sim and --nao is set, so the order of these two
  // assignments does not matter.
  if (Definida(sub, geral, kSim)) respostaFixa = Resposta::Sim;
  if (Definida(sub, geral, kNao)) respostaFixa = Resposta::Nao;

  // mid(1) drops the subcommand's name, which the second parser sees as its first positional
  // argument.
  comando->LerArgumentos(sub, sub.positionalArguments().mid(1));

  // FicheiroIni is a global also read by EscreverFicheiroDefinicoes, so it is set before the login
  // and before the connection settings are read.
  FicheiroIni = CaminhoFicheiroIni();
  // Settings that cannot be read end the run here, before any built-in value is used.
  VerificarFicheiroIni(FicheiroIni);
  const CredenciaisAdministrador administrador = EntrarComoAdministrador(
      FicheiroIni, {ValorGlobal(sub, geral, kUtilizador), ValorGlobal(sub, geral, kPasswordFicheiro)});
  // Reached only after the login passed; a refused password throws before any connection settings
  // are loaded.
  LigacaoBD().ReadFromINI();

  InteracaoCli interacao(respostaFixa);
  Contexto contexto{interacao, administrador.utilizador, administrador.password};
  InstalarInterrupcao();
  return comando->Executar(contexto);
}

}  // namespace

int CorrerTabrivoctl(const QStringList& argumentos) {
  // Filled by Correr once the subcommand is known, so a usage error raised after that point refers
  // the user to that subcommand's help.
  QString nomeSubcomando;
  try {
    return Correr(argumentos, nomeSubcomando);
  } catch (const ErroUso& e) {
    const QString ajuda = nomeSubcomando.isEmpty()
                              ? QStringLiteral("tabrivoctl --help")
                              : QStringLiteral("tabrivoctl %1 --help").arg(nomeSubcomando);
    Erros() << "tabrivoctl: " << e.Texto() << '\n'
            << QStringLiteral("Use \"%1\" para ver como se usa.").arg(ajuda) << Qt::endl;
    // Usage errors exit with 2; every other error caught below exits with 1.
    return SaidaUso;
  } catch (const ErroTabrivo& e) {
    Erros() << e.Descricao() << Qt::endl;
    return SaidaErro;
  } catch (const std::exception& e) {
    Erros() << QString::fromLocal8Bit(e.what()) << Qt::endl;
    return SaidaErro;
  }
}

}  // namespace tabrivo::cli
