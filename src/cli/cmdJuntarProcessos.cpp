// tabrivoctl juntar-processos: moves a block of processes, with their documents, from one
// client to another.
#include "cli/InteracaoCli.h"
#include "cli/Saida.h"
#include "cli/Subcomandos.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "maintenance/JuntarProcessos.h"

namespace tabrivo::cli {

namespace {

// Prints the plan as tab-separated lines (processo old new, linhas table count, pasta path), each
// group after a count header.
void EscreverPlano(const juntar::PlanoJuntarProcessos& plano) {
  QTextStream& s = Saida();
  s << "Processos a mover: " << plano.processos.size() << '\n';
  for (const auto& l : plano.processos) s << "processo\t" << l.antigo << '\t' << l.novo << '\n';
  s << "Linhas a mudar por tabela:\n";
  for (const auto& [tabela, n] : plano.linhas) s << "linhas\t" << tabela << '\t' << n << '\n';
  s << "Pastas a mover: " << plano.pastas.size() << '\n';
  for (const QString& p : plano.pastas) s << "pasta\t" << p << '\n';
  s.flush();
}

class ComandoJuntarProcessos : public Comando {
 public:
  void DefinirOpcoes(QCommandLineParser& p) override {
    p.addOption({QStringLiteral("origem"), QStringLiteral("Código do cliente de onde saem os processos."),
                 QStringLiteral("K")});
    p.addOption({QStringLiteral("destino"), QStringLiteral("Código do cliente que recebe os processos."),
                 QStringLiteral("K")});
    p.addOption({QStringLiteral("inicial"),
                 QStringLiteral("Primeiro número de processo (ex.: 0001): códigos a partir de K.N."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("final"),
                 QStringLiteral("Último número de processo (ex.: 0023Z): códigos até K.N."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("mascara"),
                 QStringLiteral("Máscara LIKE sobre o código inteiro do processo (ex.: %.10%)."),
                 QStringLiteral("M")});
    p.addOption({QStringLiteral("simular"),
                 QStringLiteral("Mostra o plano (códigos, linhas por tabela, pastas) sem mudar nada.")});
  }

  // Only the two client codes are required. The range and mask options stay empty strings when
  // absent.
  void LerArgumentos(const QCommandLineParser& p, const QStringList& argumentos) override {
    Comando::LerArgumentos(p, argumentos);
    if (!p.isSet(QStringLiteral("origem")) || !p.isSet(QStringLiteral("destino")))
      throw ErroUso(QStringLiteral("Indique --origem e --destino."));
    par_.origem = p.value(QStringLiteral("origem"));
    par_.destino = p.value(QStringLiteral("destino"));
    par_.inicial = p.value(QStringLiteral("inicial"));
    par_.final = p.value(QStringLiteral("final"));
    par_.mascara = p.value(QStringLiteral("mascara"));
    simular_ = p.isSet(QStringLiteral("simular"));
  }

  // Checks the clients, builds the plan, then shows it, asks for confirmation or runs it.
  int Executar(Contexto& contexto) override {
    par_.raizDocumentos = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
    Ligacao ligacao = AbrirLigacao(LigacaoBD());
    // The typed codes are replaced by the pair VerificarClientes returns, before the plan and the
    // run use them.
    std::tie(par_.origem, par_.destino) = juntar::VerificarClientes(ligacao, par_.origem, par_.destino);
    SistemaFicheiros fs;
    // The plan is always built first; it feeds both the --simular output and the confirmation
    // text.
    const juntar::PlanoJuntarProcessos plano = juntar::Simular(ligacao, fs, par_);
    if (simular_) {
      EscreverPlano(plano);
      return SaidaSucesso;
    }
    // Any answer other than Sim cancels with SaidaErro, before anything moves.
    if (contexto.interacao.Perguntar(plano.Resumo() + QStringLiteral("\n\nConfirma a junção dos processos?"),
                                     Botoes::SimNao) != Resposta::Sim) {
      contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
      return SaidaErro;
    }
    // Processar returns its own plan and the number moved, so a partial run can report, say,
    // "Moveram-se 5 de 12 processos".
    const juntar::ResultadoJuntarProcessos r = juntar::Processar(ligacao, fs, contexto.interacao, par_);
    if (r.cancelado) {
      contexto.interacao.Mensagem(QStringLiteral("Operação cancelada."));
      Erros() << "Moveram-se " << r.movidos << " de " << r.plano.processos.size()
              << " processos; repita o comando com a mesma selecção para continuar." << Qt::endl;
      return SaidaErro;
    }
    contexto.interacao.Mensagem(QStringLiteral("Operação terminada com sucesso."));
    return SaidaSucesso;
  }

 private:
  juntar::ParametrosJuntarProcessos par_;
  // Kept outside par_, because only this command decides between printing the plan and running it.
  bool simular_ = false;
};

// The help text states the renumbering rule for processes and that an interrupted run resumes when
// repeated.
const Registo<ComandoJuntarProcessos> registo(
    QStringLiteral("juntar-processos"),
    QStringLiteral("Move processos, com os seus documentos, de um cliente para outro"),
    QStringLiteral("Cada processo recebe o próximo número livre do cliente destino (o sufixo mantém-se; "
                   "processos com a mesma base ficam com a mesma base nova), as suas linhas passam para o "
                   "cliente destino e a sua pasta de documentos muda para a pasta do cliente destino. "
                   "Uma execução interrompida continua repetindo o comando com a mesma selecção."));

}  // namespace

}  // namespace tabrivo::cli
