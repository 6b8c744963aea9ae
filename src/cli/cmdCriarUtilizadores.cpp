// tabrivoctl criar-utilizadores: the product's two server accounts, created as root.
#include <optional>

#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "cli/Terminal.h"
#include "dbadmin/UtilizadoresMysql.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Predefinicoes.h"
#include "foundation/modGlobais.h"

namespace tabrivo::cli {

namespace {

// These option names are shared by DefinirOpcoes and LerArgumentos.
const QString kServidor = QStringLiteral("servidor");
const QString kPorta = QStringLiteral("porta");
const QString kRootPasswordFicheiro = QStringLiteral("root-password-ficheiro");
const QString kGuardar = QStringLiteral("guardar");

// The option that gives an account's password in a file.
QString OpcaoFicheiro(const QString& utilizador) {
  // For example, the account tabrivo gives the option password-tabrivo-ficheiro.
  return QStringLiteral("password-%1-ficheiro").arg(utilizador);
}

// One password-file option is added per account, and ficheirosContas_ is filled in the order of
// this array. Executar matches those entries by index against the accounts returned by
// ContasProduto.
const QString kContas[] = {QStringLiteral("tabrivo"), QStringLiteral("backup")};

// A password typed twice with the echo off; the empty text when the first is left empty.
QString PerguntarPassword(const QString& pergunta) {
  const std::optional<QString> primeira = LerLinha(pergunta, /*oculta=*/true);
  // End of input at the first prompt cancels the whole command instead of falling back to another
  // password.
  if (!primeira) throw ErroTabrivo(QStringLiteral("Criação dos utilizadores cancelada."));
  // An empty first answer asks no confirmation, and the caller keeps the password it already had.
  if (primeira->isEmpty()) return QString();
  const std::optional<QString> segunda = LerLinha(QStringLiteral("Repita a password: "), /*oculta=*/true);
  // End of input at the second prompt also fails here, since nullopt differs from the first
  // answer.
  if (segunda != primeira) throw ErroTabrivo(QStringLiteral("As duas passwords escritas não são iguais."));
  return *primeira;
}

class ComandoCriarUtilizadores : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({kServidor, QStringLiteral("O servidor (por omissão, %1).").arg(Predefinicoes::Servidor()),
                 QStringLiteral("servidor"), Predefinicoes::Servidor()});
    p.addOption({kPorta, QStringLiteral("A porta (por omissão, %1).").arg(Predefinicoes::Porta()),
                 QStringLiteral("porta"), Predefinicoes::Porta()});
    p.addOption(
        {kRootPasswordFicheiro,
         QStringLiteral("Lê a password de root da primeira linha deste ficheiro (sem ele, pergunta-a no "
                        "terminal)."),
         QStringLiteral("ficheiro")});
    for (const QString& conta : kContas)
      p.addOption(
          {OpcaoFicheiro(conta),
           QStringLiteral("Lê a password da conta '%1'@'%' da primeira linha deste ficheiro. Sem ele, "
                          "pergunta-a no terminal (Enter: a de tabrivo.ini); sem terminal, usa a de "
                          "tabrivo.ini.")
               .arg(conta),
           QStringLiteral("ficheiro")});
    p.addOption(
        {kGuardar, QStringLiteral("Depois de criar as contas, guarda as passwords delas na secção CONTAS de "
                                  "tabrivo.ini (baralhadas), para a janela e as próximas execuções.")});
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    servidor_ = p.value(kServidor);
    porta_ = p.value(kPorta);
    ficheiro_ = p.value(kRootPasswordFicheiro);
    for (const QString& conta : kContas) ficheirosContas_ << p.value(OpcaoFicheiro(conta));
    guardar_ = p.isSet(kGuardar);
    // The root password can only be asked at a terminal, so without one the file option must be
    // given. This check needs no login. Account passwords need no such check, because they fall
    // back to the settings.
    if (ficheiro_.isEmpty() && !EntradaETerminal())
      throw ErroUso(QStringLiteral("Sem terminal, indique a password de root com --root-password-ficheiro."));
  }

  int Executar(Contexto& contexto) override {
    // The root password starts empty and is filled below; the accounts, with their default
    // passwords, come from the settings file.
    ParametrosContas p{servidor_, QString(), porta_, ContasProduto(FicheiroIni)};
    if (!ficheiro_.isEmpty()) {
      p.passwordRoot = LerPrimeiraLinha(ficheiro_);
    } else {
      const std::optional<QString> lida = LerLinha(QStringLiteral("Password ROOT: "), /*oculta=*/true);
      if (!lida) throw ErroTabrivo(QStringLiteral("Criação dos utilizadores cancelada."));
      p.passwordRoot = *lida;
    }
    // value(i) gives the empty text when i is past the end of the list, which then means no file
    // for that account.
    for (size_t i = 0; i < p.contas.size(); ++i) LerPasswordConta(p.contas[i], ficheirosContas_.value(i));

    // The plan, including where each password comes from, is printed before anything is changed on
    // the server.
    Saida()
        << QStringLiteral("Contas a criar ou actualizar no servidor %1 (porta %2):").arg(servidor_, porta_)
        << Qt::endl;
    for (const QString& linha : DescreverContas(p.contas)) Saida() << "  " << linha << Qt::endl;
    Saida() << Qt::flush;

    const ResultadoContas r = CriarUtilizadoresMysql(p, contexto.interacao);
    for (const QString& linha : r.linhas) Saida() << linha << Qt::endl;
    // An exception from CriarUtilizadoresMysql skips this line, so passwords are saved only after
    // the accounts were created.
    if (guardar_) GuardarPasswordsContas(FicheiroIni, p.contas, &contexto.interacao);
    Saida() << "Operação efectuada com sucesso." << Qt::endl;
    return SaidaSucesso;
  }

 private:
  // From the account's file, else typed at the terminal, else the settings' one.
  static void LerPasswordConta(ContaServidor& conta, const QString& ficheiro) {
    // A given file takes precedence over both the terminal and the settings. An empty first line
    // is an error rather than an empty password.
    if (!ficheiro.isEmpty()) {
      conta.password = LerPrimeiraLinha(ficheiro);
      if (conta.password.isEmpty())
        throw ErroTabrivo(
            QStringLiteral("A primeira linha do ficheiro %1 está vazia: falta a password da conta %2.")
                .arg(ficheiro, conta.Nome()));
      conta.origem = QStringLiteral("a do ficheiro %1").arg(ficheiro);
      return;
    }
    // Without a terminal the account keeps the password from the settings and its origem text
    // unchanged.
    if (!EntradaETerminal()) return;
    const QString escrita = PerguntarPassword(
        QStringLiteral("Password da conta %1 (Enter: %2): ").arg(conta.Nome(), conta.origem));
    // Enter alone keeps the settings password, as the prompt's Enter hint promises.
    if (escrita.isEmpty()) return;
    conta.password = escrita;
    conta.origem = QStringLiteral("a escrita no terminal");
  }

  QString servidor_;
  QString porta_;
  QString ficheiro_;
  QStringList ficheirosContas_;
  bool guardar_ = false;
};

const Registo<ComandoCriarUtilizadores> registo(
    QStringLiteral("criar-utilizadores"),
    QStringLiteral("Cria no servidor as contas 'tabrivo' e 'backup' com todos os privilégios"),
    QStringLiteral(
        "Entra no servidor como root e dá às contas 'tabrivo'@'%' e 'backup'@'%' todos os privilégios em "
        "todas as bases de dados, com o direito de os dar a outros. Mostra antes as contas, as máquinas, "
        "os privilégios e de onde vem cada password: do ficheiro indicado, escrita no terminal, ou a das "
        "chaves PasswordTabrivo e PasswordBackup da secção CONTAS de tabrivo.ini (sem elas, a de origem do "
        "programa, o que é dito e perguntado antes). Pergunta antes de mudar a password de uma conta que já "
        "existe (--sim muda-a, --nao mantém-na)."));

}  // namespace

}  // namespace tabrivo::cli
