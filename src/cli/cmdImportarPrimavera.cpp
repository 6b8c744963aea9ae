// tabrivoctl importar-primavera: clients, sales documents, settlements and pending amounts
// from a PRIMAVERA database (SQL Server, through ODBC).
#include <optional>

#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "cli/Terminal.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "imports/ImportacaoPrimavera.h"

namespace tabrivo::cli {

namespace {

using namespace tabrivo::primavera;

const char kVariavelPassword[] = "TABRIVO_PRIMAVERA_PASSWORD";

// Splits each value at its first colon into tipo and serie. The value is rejected when the colon
// is missing (index -1), first (index 0) or last. For example, "FA:2024" gives {"FA","2024"},
// while "FA", ":2024" and "FA:" throw ErroUso naming the option. "FA:20:24" keeps "20:24" as the
// serie. An empty list of values gives an empty list.
QList<TipoSerie> LerTipos(const QStringList& valores, const QString& opcao) {
  QList<TipoSerie> r;
  for (const QString& v : valores) {
    const qsizetype i = v.indexOf(QLatin1Char(':'));
    if (i <= 0 || i == v.size() - 1)
      throw ErroUso(QStringLiteral("--%1 espera TIPO:SERIE (ex.: FA:2024), não \"%2\".").arg(opcao, v));
    r.append({v.left(i), v.mid(i + 1)});
  }
  return r;
}

// Keeps only the chave of each listed type, in the listed order. Executar uses it to replace the
// selection when all types or series are asked for.
QList<TipoSerie> Chaves(const std::vector<TipoDocumentoPrimavera>& tipos) {
  QList<TipoSerie> r;
  for (const auto& t : tipos) r.append(t.chave);
  return r;
}

class ComandoImportarPrimavera : public Comando {
 public:
  // Each option takes a value named by the third argument; without one it is a plain flag.
  void DefinirOpcoes(QCommandLineParser& p) override {
    auto opcao = [&p](const char* nome, const char* texto, const char* valor = nullptr) {
      if (valor)
        p.addOption({QString::fromLatin1(nome), QString::fromUtf8(texto), QString::fromLatin1(valor)});
      else
        p.addOption({QString::fromLatin1(nome), QString::fromUtf8(texto)});
    };
    opcao("servidor", "O servidor SQL Server da PRIMAVERA.", "S");
    opcao("bd", "A base de dados da PRIMAVERA.", "NOME");
    opcao("utilizador-primavera", "O utilizador da base de dados da PRIMAVERA.", "U");
    // The order in which the password source is chosen is the one LerPassword follows.
    opcao("password-primavera-ficheiro",
          "Lê a password da base de dados da PRIMAVERA da primeira linha deste ficheiro. Sem ele, vale a "
          "variável TABRIVO_PRIMAVERA_PASSWORD; sem esta, pergunta-se no terminal.",
          "F");
    opcao("porta", "A porta do servidor (por omissão, a de tabrivo.ini [PRIMAVERA] Porta, ou a do controlador).",
          "N");
    opcao("driver", "O controlador ODBC (por omissão, o de tabrivo.ini [PRIMAVERA] Driver, ou FreeTDS).", "NOME");
    opcao("listar-documentos", "Mostra os tipos e séries de documentos de venda e de liquidação que têm documentos.");
    opcao("clientes", "Importa os clientes.");
    opcao("manter-numeracao", "Mantém a numeração PRIMAVERA dos clientes de código numérico.");
    opcao("prefixo", "Prefixo a tirar aos códigos numéricos mantidos.", "P");
    opcao("cliente-inicial", "Código do primeiro cliente novo quando a tabela está vazia (por omissão, 00001).", "N");
    opcao("campo-clientes", "Coluna de clientes que guarda o código antigo (PRI_ + código PRIMAVERA).", "C");
    opcao("documentos", "Importa os documentos de venda deste tipo e série (repetível).", "TIPO:SERIE");
    opcao("todos-documentos", "Importa os documentos de venda de todos os tipos e séries.");
    opcao("liquidacoes", "Importa os documentos de liquidação deste tipo e série (repetível).", "TIPO:SERIE");
    opcao("todas-liquidacoes", "Importa os documentos de liquidação de todos os tipos e séries.");
    opcao("pendentes", "Recalcula os valores pendentes de todos os documentos.");
    opcao("simular", "Mostra o que a importação faria, sem mudar nada.");
  }

  // Validates the command line and fills origem_ and par_; nothing is connected or prompted here.
  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    // The three connection options are mandatory; an option given with an empty value counts as
    // missing.
    for (const char* obrigatoria : {"servidor", "bd", "utilizador-primavera"})
      if (p.value(QString::fromLatin1(obrigatoria)).isEmpty())
        throw ErroUso(QStringLiteral("Indique --%1.").arg(QString::fromLatin1(obrigatoria)));
    origem_.servidor = p.value(QStringLiteral("servidor"));
    origem_.basedados = p.value(QStringLiteral("bd"));
    origem_.utilizador = p.value(QStringLiteral("utilizador-primavera"));
    origem_.porta = p.value(QStringLiteral("porta"));
    origem_.driver = p.value(QStringLiteral("driver"));
    ficheiroPassword_ = p.value(QStringLiteral("password-primavera-ficheiro"));
    listar_ = p.isSet(QStringLiteral("listar-documentos"));
    simular_ = p.isSet(QStringLiteral("simular"));

    par_.clientes = p.isSet(QStringLiteral("clientes"));
    par_.manterNumeracao = p.isSet(QStringLiteral("manter-numeracao"));
    par_.prefixo = p.value(QStringLiteral("prefixo"));
    // Only overwritten when given, so par_ keeps its own default for the first new client
    // otherwise.
    if (p.isSet(QStringLiteral("cliente-inicial"))) par_.clienteInicial = p.value(QStringLiteral("cliente-inicial"));
    par_.campoClientes = CampoCodigoAntigo(p.value(QStringLiteral("campo-clientes")));
    par_.tiposDocumentos = LerTipos(p.values(QStringLiteral("documentos")), QStringLiteral("documentos"));
    todosDocumentos_ = p.isSet(QStringLiteral("todos-documentos"));
    // Documents are imported when either form of selection is given; the same rule holds for
    // settlements below.
    par_.documentos = todosDocumentos_ || !par_.tiposDocumentos.isEmpty();
    par_.tiposLiquidacoes = LerTipos(p.values(QStringLiteral("liquidacoes")), QStringLiteral("liquidacoes"));
    todasLiquidacoes_ = p.isSet(QStringLiteral("todas-liquidacoes"));
    par_.liquidacoes = todasLiquidacoes_ || !par_.tiposLiquidacoes.isEmpty();
    par_.pendentes = p.isSet(QStringLiteral("pendentes"));
    // At least one action or the listing is required; --simular alone is rejected.
    if (!listar_ && !par_.clientes && !par_.documentos && !par_.liquidacoes && !par_.pendentes)
      throw ErroUso(QStringLiteral("Indique o que importar (--clientes, --documentos, --todos-documentos, "
                                   "--liquidacoes, --todas-liquidacoes, --pendentes) ou --listar-documentos."));
  }

  // The password is asked here, after argument validation, so a bad command line never prompts.
  int Executar(Contexto& contexto) override {
    origem_.password = LerPassword();
    // An empty port or driver falls back to PortaPrimavera() or DriverPrimavera().
    if (origem_.porta.isEmpty()) origem_.porta = PortaPrimavera();
    if (origem_.driver.isEmpty()) origem_.driver = DriverPrimavera();

    // PRIMAVERA is queried up front only when listing, or when an "all" option needs the types
    // that have documents.
    if (listar_ || todosDocumentos_ || todasLiquidacoes_) {
      Ligacao primavera = AbrirBaseDadosPrimavera(origem_);
      const auto vendas = ListarTiposDocumento(primavera, Familia::Vendas);
      const auto liquidacao = ListarTiposDocumento(primavera, Familia::Liquidacao);
      if (listar_) {
        QTextStream& s = Saida();
        s << "Documentos a importar:\n";
        for (const auto& t : vendas) s << t.chave.tipo << ':' << t.chave.serie << '\t' << t.Texto() << '\n';
        s << "Documentos de liquidação a importar:\n";
        for (const auto& t : liquidacao) s << t.chave.tipo << ':' << t.chave.serie << '\t' << t.Texto() << '\n';
        s.flush();
      }
      // The full list replaces any explicit --documentos values.
      if (todosDocumentos_) par_.tiposDocumentos = Chaves(vendas);
      if (todasLiquidacoes_) par_.tiposLiquidacoes = Chaves(liquidacao);
      // A run with only --listar-documentos ends here, without opening the product database.
      if (!par_.clientes && !par_.documentos && !par_.liquidacoes && !par_.pendentes) return SaidaSucesso;
    }

    // The plan is computed against the configured database before anything changes. Its Resumo is
    // what --simular prints and what the confirmation shows.
    Ligacao produto = AbrirLigacao(LigacaoBD());
    const PlanoImportacaoPrimavera plano = Simular(produto, origem_, par_);
    if (simular_) {
      Saida() << plano.Resumo() << Qt::endl;
      return SaidaSucesso;
    }
    // Any answer other than Sim cancels with SaidaErro, before any import.
    if (contexto.interacao.Perguntar(plano.Resumo() + QStringLiteral("\n\nConfirma a importação?"),
                                     Botoes::SimNao) != Resposta::Sim) {
      contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
      return SaidaErro;
    }
    // The counts are printed even when the import was cancelled, so partial progress is shown.
    const ResultadoImportacaoPrimavera r = Importar(produto, origem_, contexto.interacao, par_);
    Saida() << QStringLiteral("Clientes: %1\nDocumentos: %2\nLiquidações: %3")
                   .arg(r.clientes)
                   .arg(r.documentos)
                   .arg(r.liquidacoes)
            << Qt::endl;
    // A cancelled import returns an error. Repeating it with the same selection continues the
    // work.
    if (r.cancelado) {
      contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
      Erros() << "Repita o comando com a mesma selecção para continuar." << Qt::endl;
      return SaidaErro;
    }
    contexto.interacao.Mensagem(QStringLiteral("Processamento Terminado"));
    return SaidaSucesso;
  }

 private:
  // Tries the first line of the password file, then the environment variable, then a hidden
  // terminal prompt. Without a terminal the prompt is impossible, so it throws. A prompt that
  // returns no line is treated as cancellation.
  QString LerPassword() const {
    if (!ficheiroPassword_.isEmpty()) return LerPrimeiraLinha(ficheiroPassword_);
    if (qEnvironmentVariableIsSet(kVariavelPassword)) return qEnvironmentVariable(kVariavelPassword);
    if (!EntradaETerminal())
      throw ErroTabrivo(QStringLiteral("Falta a password da base de dados PRIMAVERA: use "
                                       "--password-primavera-ficheiro F, a variável %1 ou corra num terminal.")
                            .arg(QLatin1String(kVariavelPassword)));
    const std::optional<QString> lida = LerLinha(QStringLiteral("Password PRIMAVERA: "), /*oculta=*/true);
    if (!lida) throw ErroTabrivo(QStringLiteral("Importação cancelada."));
    return *lida;
  }

  // These are the PRIMAVERA connection settings; the password, port and driver are completed in
  // Executar.
  ParametrosLigacaoPrimavera origem_;
  ParametrosImportacaoPrimavera par_;
  QString ficheiroPassword_;
  bool listar_ = false;
  bool simular_ = false;
  // The "all" flags are kept apart from par_ because the matching type lists can only be filled
  // after PRIMAVERA is queried.
  bool todosDocumentos_ = false;
  bool todasLiquidacoes_ = false;
};

// Registers the subcommand under its name, with a one-line summary and the help text.
const Registo<ComandoImportarPrimavera> registo(
    QStringLiteral("importar-primavera"),
    QStringLiteral("Importa clientes, documentos e liquidações de uma base de dados PRIMAVERA"),
    QStringLiteral("Liga-se à base de dados PRIMAVERA (SQL Server, por ODBC) e importa, por esta ordem, os clientes, "
                   "os documentos de venda e os documentos de liquidação dos tipos e séries escolhidos, e recalcula "
                   "os valores pendentes. Os documentos encontram o seu cliente pela coluna do código antigo "
                   "(--campo-clientes). Cada documento é escrito com as suas linhas numa só transacção; uma "
                   "execução interrompida continua repetindo o comando."));

}  // namespace

}  // namespace tabrivo::cli
