// tabrivoctl importar-pastas: turns a folder tree kept outside the product into clients and
// processes, copying the documents into the document tree.
#include <optional>

#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "maintenance/ImportarProcessos.h"

namespace tabrivo::cli {

namespace {

using importar::FicheirosSoltos;
using importar::Modo;

// Writes the simulation plan as tab-separated lines on standard output. Each client comes with its
// code, name, folder, file count and bytes, followed by its processes. Then come the folders
// already imported with their codes, the ignored entries, and a summary line.
void EscreverPlano(const importar::PlanoImportacao& plano) {
  QTextStream& s = Saida();
  for (const importar::ClientePlano& c : plano.clientes) {
    s << "cliente\t" << c.codigo << '\t' << c.nome << '\t' << c.pasta << '\t' << c.ficheiros << '\t' << c.bytes
      << '\n';
    for (const importar::ProcessoPlano& p : c.processos)
      s << "processo\t" << p.codigo << '\t' << p.natureza << '\t' << p.contraria << '\n';
  }
  for (const auto& [pasta, codigo] : plano.jaImportadas) s << "ja importada\t" << pasta << '\t' << codigo << '\n';
  for (const QString& i : plano.ignoradas) s << "ignorada\t" << i << '\n';
  s << plano.Resumo() << '\n';
  s.flush();
}

// The value of an option that takes one of a few words.
QString Palavra(const QCommandLineParser& p, const QString& opcao, const QStringList& palavras) {
  // Case and surrounding spaces are ignored, so " Singular " is accepted as singular.
  const QString v = p.value(opcao).trimmed().toLower();
  if (!palavras.contains(v))
    throw ErroUso(QStringLiteral("--%1 aceita %2.").arg(opcao, palavras.join(QStringLiteral(" ou "))));
  return v;
}

class ComandoImportarPastas : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    // Wraps addOption for C strings. Descriptions are decoded as UTF-8 for their accented text,
    // and a null valor makes a flag without a value.
    const auto opcao = [&p](const char* nome, const char* descricao, const char* valor = nullptr) {
      if (valor)
        p.addOption({QString::fromLatin1(nome), QString::fromUtf8(descricao), QString::fromLatin1(valor)});
      else
        p.addOption({QString::fromLatin1(nome), QString::fromUtf8(descricao)});
    };
    opcao("origem", "Pasta cujas subpastas passam a ser clientes.", "DIR");
    opcao("responsavel", "Advogado responsável dos novos processos.", "NOME");
    opcao("departamento", "Departamento dos novos processos.", "NOME");
    opcao("gestor", "Gestor dos novos clientes.", "NOME");
    opcao("iva", "Taxa de Iva (por omissão a do escritório).", "TAXA");
    opcao("tipo-cliente", "singular ou colectivo (por omissão colectivo).", "TIPO");
    opcao("ficheiros-soltos",
          "cliente: os ficheiros soltos vão para a pasta GERAL do cliente (por omissão); processo: para um "
          "processo novo \"Diversos\".",
          "DESTINO");
    opcao("parte-contraria", "sim (por omissão) ou nao: o nome das pastas do segundo nível como parte contrária.",
          "SIM|NAO");
    opcao("cliente-inicial", "Número mínimo do primeiro cliente (por omissão o maior mais um).", "N");
    opcao("campo-clientes", "Campo de clientes onde guardar o caminho antigo.", "C");
    opcao("campo-processos", "Campo de processos onde guardar o caminho antigo.", "C");
    opcao("insolvencias", "Junta todas as pastas e documentos de um cliente num único processo.");
    opcao("sem-processos", "Em vez de criar processos, anexa todos os documentos ao cliente.");
    opcao("sem-documentos", "Cria apenas as fichas dos clientes e dos processos, não copia os documentos.");
    opcao("simular", "Mostra os clientes e processos que seriam criados e os ficheiros a copiar, sem mudar nada.");
  }

  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    // All four options are required; one message names all of them, whichever is missing.
    for (const char* obrigatoria : {"origem", "responsavel", "departamento", "gestor"})
      if (!p.isSet(QString::fromLatin1(obrigatoria)))
        throw ErroUso(QStringLiteral("Indique --origem, --responsavel, --departamento e --gestor."));
    if (p.isSet(QStringLiteral("insolvencias")) && p.isSet(QStringLiteral("sem-processos")))
      throw ErroUso(QStringLiteral("--insolvencias e --sem-processos excluem-se."));
    par_.origem = p.value(QStringLiteral("origem"));
    par_.responsavel = p.value(QStringLiteral("responsavel"));
    par_.departamento = p.value(QStringLiteral("departamento"));
    par_.gestor = p.value(QStringLiteral("gestor"));
    // Kept optional, so that an absent --iva can later fall back to the office's rate, while a
    // given value, even an empty one, is used as it is.
    iva_ = p.isSet(QStringLiteral("iva")) ? std::optional<QString>(p.value(QStringLiteral("iva"))) : std::nullopt;
    // Without the option, singular keeps the default of ParametrosImportarProcessos; the same
    // holds for the two choices below.
    if (p.isSet(QStringLiteral("tipo-cliente")))
      par_.singular = Palavra(p, QStringLiteral("tipo-cliente"), {QStringLiteral("singular"), QStringLiteral("colectivo")}) ==
                      QStringLiteral("singular");
    if (p.isSet(QStringLiteral("ficheiros-soltos")))
      par_.ficheirosSoltos =
          Palavra(p, QStringLiteral("ficheiros-soltos"), {QStringLiteral("cliente"), QStringLiteral("processo")}) ==
                  QStringLiteral("cliente")
              ? FicheirosSoltos::AgarrarAoCliente
              : FicheirosSoltos::CriarProcessoNovo;
    if (p.isSet(QStringLiteral("parte-contraria")))
      par_.parteContraria =
          Palavra(p, QStringLiteral("parte-contraria"), {QStringLiteral("sim"), QStringLiteral("nao")}) ==
          QStringLiteral("sim");
    // Kept as text and optional, so that when it is absent Executar can fall back to the value
    // computed by Preparar.
    if (p.isSet(QStringLiteral("cliente-inicial"))) inicial_ = p.value(QStringLiteral("cliente-inicial"));
    par_.campoClientes = p.value(QStringLiteral("campo-clientes"));
    par_.campoProcessos = p.value(QStringLiteral("campo-processos"));
    // Both modes were rejected together above, so at most one of them is set here; with neither,
    // the mode is Normal.
    par_.modo = p.isSet(QStringLiteral("insolvencias"))    ? Modo::Insolvencias
                : p.isSet(QStringLiteral("sem-processos")) ? Modo::SemProcessos
                                                           : Modo::Normal;
    par_.copiarDocumentos = !p.isSet(QStringLiteral("sem-documentos"));
    simular_ = p.isSet(QStringLiteral("simular"));
  }

  int Executar(Contexto& contexto) override {
    par_.raizDocumentos = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    // The defaults the window opens with.
    const importar::Preparacao prep = importar::Preparar(ligacao);
    // Index 0 of the rate list counts as no choice. For example, seleccionado 2 takes itens[2],
    // while 0 or a negative value gives the empty rate.
    par_.iva = iva_ ? *iva_
                    : (prep.iva.seleccionado > 0 ? prep.iva.itens.at(prep.iva.seleccionado) : QString());
    par_.clienteInicial = inicial_ ? *inicial_ : prep.clienteInicial;
    // A simulation still needs the connection for Preparar and Simular, but it only writes the
    // plan.
    if (simular_) {
      EscreverPlano(importar::Simular(ligacao, par_));
      return SaidaSucesso;
    }
    const importar::ResultadoImportarProcessos r = importar::Processar(ligacao, contexto.interacao, par_);
    // This note is shown even for a run that was later cancelled, before the cancel message.
    if (!r.plano.jaImportadas.empty())
      contexto.interacao.Mensagem(QStringLiteral("%1 pastas já tinham sido importadas numa execução anterior e "
                                                 "ficaram como estão.")
                                      .arg(r.plano.jaImportadas.size()));
    // An interrupted import exits with 1. Already imported folders are skipped, so repeating the
    // command continues it.
    if (r.cancelado) {
      Erros() << "Importação interrompida: " << r.importados << " clientes importados; repita o comando para "
              << "continuar (as pastas já importadas ficam como estão)." << Qt::endl;
      return SaidaErro;
    }
    contexto.interacao.Mensagem(QStringLiteral("Processamento terminado"));
    // The totals go to standard error like the other messages, leaving standard output for the
    // simulation plan alone.
    Erros() << "Clientes importados: " << r.importados << "; ficheiros copiados: " << r.ficheiros << " ("
            << r.bytes << " bytes)." << Qt::endl;
    return SaidaSucesso;
  }

 private:
  importar::ParametrosImportarProcessos par_;
  std::optional<QString> iva_;
  std::optional<QString> inicial_;
  bool simular_ = false;
};

const Registo<ComandoImportarPastas> registo(
    QStringLiteral("importar-pastas"),
    QStringLiteral("Cria clientes e processos a partir de uma árvore de pastas e copia os documentos"),
    QStringLiteral("Cada pasta dentro de --origem passa a ser um cliente com o nome dela, e cada subpasta um "
                   "processo (ou um único processo com --insolvencias, ou nenhum com --sem-processos); os "
                   "documentos são copiados para a pasta de documentos com os novos códigos. Cada cliente "
                   "entra inteiro ou não entra. Uma importação interrompida continua repetindo o comando: "
                   "as pastas já importadas ficam como estão."));

}  // namespace

}  // namespace tabrivo::cli
