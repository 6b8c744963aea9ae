// tabrivoctl mudar-password: changes the administrator password; the current one is the
// password of the login.
#include <optional>

#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "cli/Terminal.h"
#include "foundation/Administrador.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"

namespace tabrivo::cli {

namespace {

// The option name is kept in one constant because DefinirOpcoes declares it and LerArgumentos
// reads it back; the two must match or the value is never found.
const QString kNovaPasswordFicheiro = QStringLiteral("nova-password-ficheiro");

// LerLinha is called with echo off; an empty optional means the prompt was abandoned and is turned
// into ErroTabrivo, so a cancelled prompt never reaches MudarPasswordAdministrador as an empty
// password.
QString Perguntar(const QString& pergunta) {
  const std::optional<QString> lida = LerLinha(pergunta, /*oculta=*/true);
  if (!lida) throw ErroTabrivo(QStringLiteral("Mudança de password cancelada."));
  return *lida;
}

class ComandoMudarPassword : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption(
        {kNovaPasswordFicheiro,
         QStringLiteral("Lê a nova password da primeira linha deste ficheiro (sem ele, pergunta-a duas "
                        "vezes no terminal)."),
         QStringLiteral("ficheiro")});
  }

  // Without --nova-password-ficheiro the password can only come from the two prompts, so a
  // standard input that is not a terminal is refused here as a usage error, before Executar opens
  // anything.
  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    ficheiro_ = p.value(kNovaPasswordFicheiro);
    if (ficheiro_.isEmpty() && !EntradaETerminal())
      throw ErroUso(QStringLiteral("Sem terminal, indique a nova password com --nova-password-ficheiro."));
  }

  int Executar(Contexto& contexto) override {
    QString nova, confirmacao;
    if (!ficheiro_.isEmpty()) {
      // The file yields a single line, used as both the new password and its confirmation, so the
      // match between the two always holds on this path.
      nova = confirmacao = LerPrimeiraLinha(ficheiro_);
    } else {
      nova = Perguntar(QStringLiteral("Password nova: "));
      confirmacao = Perguntar(QStringLiteral("Confirmar nova password: "));
    }
    // The warning count is taken before the change so that a warning raised through
    // contexto.interacao during it makes the run end with SaidaErro, even when the result is
    // Mudada and without printing the success line.
    const int avisosAntes = contexto.interacao.Avisos();
    const ResultadoMudarPassword r = MudarPasswordAdministrador(FicheiroIni, contexto.passwordAdministrador,
                                                                nova, confirmacao, &contexto.interacao);
    // Every result other than Mudada is reported on standard error with the text from
    // MensagemMudarPassword, and the command ends with SaidaErro.
    if (r != ResultadoMudarPassword::Mudada) {
      Erros() << MensagemMudarPassword(r) << Qt::endl;
      return SaidaErro;
    }
    if (contexto.interacao.Avisos() != avisosAntes) return SaidaErro;
    Saida() << "Password do administrador mudada." << Qt::endl;
    return SaidaSucesso;
  }

 private:
  QString ficheiro_;
};

// Static registration under the name "mudar-password"; the third text is the help shown to the
// user.
const Registo<ComandoMudarPassword> registo(
    QStringLiteral("mudar-password"), QStringLiteral("Muda a password do administrador da consola"),
    QStringLiteral(
        "A password actual é a do login. A nova deve ter pelo menos 4 caracteres além dos espaços à "
        "volta, que ficam a fazer parte dela. O nome do administrador passa a ser \"admin\"."));

}  // namespace

}  // namespace tabrivo::cli
