// tabrivoctl ligacao: shows or changes the database connection settings (section BD of
// tabrivo.ini), as the connection window does.
#include <array>
#include <optional>

#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "cli/Terminal.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"

namespace tabrivo::cli {

namespace {

// Pairs an INI key name with the clsLigacaoBD setter that stores it. Keys are looked up by name,
// and the setter is called through the member pointer.
struct Chave {
  const char* nome;
  void (clsLigacaoBD::*definir)(const QString&);
};

// These are the six settings, in the order the error and help texts list them.
constexpr std::array<Chave, 6> kChaves{{{"Servidor", &clsLigacaoBD::setServidor},
                                        {"Basedados", &clsLigacaoBD::setBasedados},
                                        {"Utilizador", &clsLigacaoBD::setUtilizador},
                                        {"Password", &clsLigacaoBD::setPassword},
                                        {"Porta", &clsLigacaoBD::setPorta},
                                        {"CaminhoCentral", &clsLigacaoBD::setCaminhoCentral}}};

// Linear, case-insensitive search, so "porta" finds "Porta". It returns a pointer into the static
// array, which stays valid, or nullptr when the name is unknown.
const Chave* ProcurarChave(const QString& nome) {
  for (const Chave& c : kChaves)
    if (nome.compare(QLatin1String(c.nome), Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

// The password key is recognised by its setter, not by its name.
bool EPassword(const Chave& c) { return c.definir == &clsLigacaoBD::setPassword; }

class ComandoLigacao : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    // The "[chave" and "valor]" syntax strings show that the last two arguments go together and
    // are optional.
    p.addPositionalArgument(QStringLiteral("accao"), QStringLiteral("mostrar ou definir."));
    p.addPositionalArgument(QStringLiteral("chave"),
                            QStringLiteral("Com definir: Servidor, Basedados, Utilizador, Password, Porta ou "
                                           "CaminhoCentral (maiúsculas indiferentes)."),
                            QStringLiteral("[chave"));
    p.addPositionalArgument(QStringLiteral("valor"),
                            QStringLiteral("Com definir: o novo valor; para Password, \"-\" lê-o da entrada "
                                           "padrão."),
                            QStringLiteral("valor]"));
  }

  // Uses only the positional list. "mostrar" takes no further argument; "definir" needs exactly
  // three. When the accao is empty, a different message is given than for an unknown accao.
  void LerArgumentos(const QCommandLineParser&, const QStringList& a) override {
    const QString accao = a.value(0);
    if (accao == QLatin1String("mostrar")) {
      if (a.size() > 1) throw ErroUso(QStringLiteral("Argumento a mais: \"%1\".").arg(a.at(1)));
      return;
    }
    if (accao != QLatin1String("definir"))
      throw ErroUso(accao.isEmpty() ? QStringLiteral("Falta a acção: mostrar ou definir.")
                                    : QStringLiteral("Acção desconhecida: \"%1\".").arg(accao));
    if (a.size() != 3) throw ErroUso(QStringLiteral("Use: ligacao definir CHAVE VALOR."));
    chave_ = ProcurarChave(a.at(1));
    if (!chave_)
      throw ErroUso(QStringLiteral("Chave desconhecida: \"%1\". Chaves: Servidor, Basedados, Utilizador, "
                                   "Password, Porta, CaminhoCentral.")
                        .arg(a.at(1)));
    // The value is used as given; for Password, "-" is resolved only in Executar.
    valor_ = a.at(2);
  }

  int Executar(Contexto& contexto) override {
    clsLigacaoBD& definicoes = LigacaoBD();
    // A null chave_ means "mostrar" was parsed.
    if (!chave_) {
      EscreverDefinicoesLigacao(definicoes);
      return SaidaSucesso;
    }
    QString valor = valor_;
    if (EPassword(*chave_)) {
      // "-" reads one hidden line from standard input; the prompt is written only when the input
      // is a terminal. No line at all is an error.
      if (valor == QLatin1String("-")) {
        const std::optional<QString> lida =
            LerLinha(EntradaETerminal() ? QStringLiteral("Password da base de dados: ") : QString(), true);
        if (!lida) throw ErroTabrivo(QStringLiteral("Não foi lida nenhuma password da entrada padrão."));
        valor = *lida;
      } else {
        Erros() << "Aviso: uma password na linha de comando fica à vista de outros utilizadores; "
                   "use \"-\" para a ler da entrada padrão."
                << Qt::endl;
      }
    }
    (definicoes.*(chave_->definir))(valor);
    // Warnings are counted around WriteToINI. Any new warning makes the command fail, without
    // echoing the value.
    const int avisosAntes = contexto.interacao.Avisos();
    definicoes.WriteToINI(FicheiroIni, &contexto.interacao);
    if (contexto.interacao.Avisos() != avisosAntes) return SaidaErro;
    // The value is echoed after saving, with the password masked.
    Saida() << chave_->nome << ": " << (EPassword(*chave_) ? PasswordMascarada(valor) : valor) << Qt::endl;
    return SaidaSucesso;
  }

 private:
  // This stays null for "mostrar" and points into kChaves for "definir".
  const Chave* chave_ = nullptr;
  QString valor_;
};

// The help text shows reading the password from a file through standard input.
const Registo<ComandoLigacao> registo(
    QStringLiteral("ligacao"),
    QStringLiteral("Mostra ou define a ligação à base de dados (secção BD de tabrivo.ini)"),
    QStringLiteral("  ligacao mostrar               as seis definições (a password só como \"(definida)\")\n"
                   "  ligacao definir CHAVE VALOR   muda uma e grava as seis, codificadas\n"
                   "\n"
                   "Para não pôr a password da base de dados na linha de comando, use o valor \"-\":\n"
                   "  tabrivoctl ligacao definir Password - < ficheiro\n"
                   "lê a primeira linha da entrada padrão (num terminal, pergunta-a sem a mostrar)."));

}  // namespace

}  // namespace tabrivo::cli
