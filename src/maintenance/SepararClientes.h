#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "maintenance/PlanoRetomavel.h"

// Splitting an installation by manager: the clients of the chosen managers, with every row
// that belongs to them, leave the configured database for a new database, and their
// document folders leave the document root for another folder tree (or only one of the
// two). The new database is built and checked first; only then is the source cut, in one
// transaction; the folders move last. The plan lives in work tables of the source
// (tmp_clientes_s, tmp_processos_s and tmp_separar_*), so an interrupted run is continued.
namespace tabrivo::separar {

struct ParametrosSeparar {
  clsLigacaoBD definicoes;  // the source's settings (server, database, account)
  QString bdNova;           // the new database (must not exist when the information is split)
  QString pastaDestino;     // where the client folders go (must exist)
  QStringList gestores;     // the chosen managers, whole names
  bool separarInformacao = true;
  bool separarDocumentos = true;
  bool porResponsavelProcesso = false;  // the split by the process's responsavel (refused)
  bool simular = false;
  AnteriorPlano anterior = AnteriorPlano::Perguntar;
  QString raizDocumentos;  // SistemaFicheiros::RaizDocumentos of the source
  QString caminhoOriginal;  // the source folder as the window shows it (for the same-path check)
};

// A preview: per table, the rows the new database gets and the rows the source keeps (rows
// without codes are in both).
struct ContagemTabela {
  QString tabela;
  qint64 novas = 0;
  qint64 ficam = 0;
};

struct PastaPrevista {
  QString origem, destino;
  bool destinoExiste = false;  // not moved: a destination is never overwritten
  bool nomeInvalido = false;   // the client code cannot be a folder name: not moved
};

struct ResultadoSeparar {
  std::vector<ContagemTabela> tabelas;  // filled by a preview
  std::vector<PastaPrevista> pastas;    // a preview's folders
  qint64 clientes = 0;                  // clients of the plan
  qint64 pastasMovidas = 0;
  qint64 errosPastas = 0;               // folders not moved (see tabrivo.log)
  QString ficheiroClientes;             // the client list file
  QString ficheiroCopia;                // the structure dump
  bool terminado = false;
  bool cancelado = false;  // stopped on request; the plan stays for a continuation
  bool desistiu = false;   // a check failed or the person declined: nothing changed
};

// Runs the split (or its preview) on the source connection.
ResultadoSeparar SepararClientes(Ligacao& origem, SistemaFicheiros& fs, Interacao& interacao,
                                 const ParametrosSeparar& parametros);

// The name proposed for the new database: "tabrivomy" followed by 2, 3, ..., the first that
// the server does not hold (letter case ignored).
QString ProporNomeBaseDados(const clsLigacaoBD& definicoes);

// The managers, as the window lists them.
QStringList ListarGestores(Ligacao& origem);

// The texts of the run.
inline const QString kSemGestor = QStringLiteral("Tem de indicar o gestor");
inline const QString kBaseDadosExiste = QStringLiteral("A base de dados de destino não pode existir");
inline const QString kSemDestino = QStringLiteral("Tem de existir o caminho de destino.");
inline const QString kMesmoCaminho = QStringLiteral("Os dois caminhos de destino.");
inline const QString kConfirmar = QStringLiteral("Confirma a separação dos dados?");
inline const QString kCancelada = QStringLiteral("Operação cancelada.");
inline const QString kErrosPastas = QStringLiteral("Existem erros. Pf verifique o log.");
inline const QString kTerminado = QStringLiteral("Processamento terminado.");
inline const QString kPorResponsavel =
    QStringLiteral("A separação baseada no Responsável do Processo não está disponível. Nada foi alterado.");

}  // namespace tabrivo::separar
