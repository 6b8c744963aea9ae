#pragma once

// The split's run, shared by its files: the run itself (SepararClientes), the checks and
// the preview (SepararVerificacoes), the plan (SepararPlano), the new database and the
// source's cut (SepararBaseDados), the folders (SepararPastas).

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "maintenance/PlanoRetomavel.h"
#include "maintenance/SepararClientes.h"
#include "maintenance/SepararRegras.h"

namespace tabrivo::separar::interno {

// The plan in the source: the Part's two lists of the chosen clients and their processes,
// and beside them the folders to move, the run's parameters and its state.
inline const QString kClientes = QStringLiteral("tmp_clientes_s");
inline const QString kProcessos = QStringLiteral("tmp_processos_s");
inline const QString kPastas = QStringLiteral("tmp_separar_pastas");
inline const QString kParametros = QStringLiteral("tmp_separar_parametros");
inline const QString kEstado = QStringLiteral("tmp_separar_estado");

// States of a folder of the plan.
enum EstadoPasta : int {
  kPorMover = 0,
  kDestinoExiste = 2,  // the destination was there when the plan was made
  kNomeInvalido = 3,   // the client code cannot be a folder name
  kErro = 9,           // not moved, written to tabrivo.log
};

class Separacao {
 public:
  Separacao(Ligacao& origem, SistemaFicheiros& fs, Interacao& interacao, const ParametrosSeparar& p)
      : l_(origem), fs_(fs), i_(interacao), p_(p), plano_(origem, kClientes, {kProcessos, kPastas, kParametros}, kEstado) {}

  ResultadoSeparar Executar();

 private:
  // ---- checks and preview (SepararVerificacoes.cpp), plan (SepararPlano.cpp), run (SepararClientes.cpp)
  bool Verificar();                  // the checks in order; false when one failed (shown)
  QStringList ClientesDestino();     // the clients whose folders move
  std::vector<PastaPrevista> PrevistaPastas(const QStringList& clientes);
  ResultadoSeparar Simular();
  void CriarPlano(const std::vector<PastaPrevista>& pastas, const QStringList& clientes);
  void LerPlano();                   // the parameters of an interrupted run
  void EscreverListaClientes();
  QString BdOrigem() const { return p_.definicoes.Basedados(); }
  QSet<QString> TabelasDoPlano() const;
  void Correr();

  // ---- the databases (SepararBaseDados.cpp)
  // The new database with the chosen clients' rows; false when stopped on request.
  bool ConstruirNova();
  // The source without them, in one transaction, once the new database is checked; false
  // when stopped on request (nothing changed).
  bool CortarOrigem();
  void CopiarGatilhos();
  void ActualizarResponsaveis(const QString& prefixoBd, bool naNova);
  QStringList ColunasCopiaveis(const QString& tabela);
  QString Nova(const QString& tabela) const;

  // ---- the folders (SepararPastas.cpp)
  bool MoverPastas();  // false when stopped on request

  Ligacao& l_;
  SistemaFicheiros& fs_;
  Interacao& i_;
  ParametrosSeparar p_;  // a continued run takes the plan's own
  PlanoRetomavel plano_;
  ResultadoSeparar r_;
  bool criada_ = false;  // the new database is this run's own (may be dropped and built again)
  QString descartar_;    // the new database of an interrupted run started again
};

}  // namespace tabrivo::separar::interno
