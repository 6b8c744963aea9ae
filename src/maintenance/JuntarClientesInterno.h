#pragma once

#include <QHash>

// The merge of clients from another database, shared by its files: the run and its
// continuation (JuntarClientes), the checks and the preview (JuntarClientesVerificacoes),
// which rows of each table are merged (JuntarClientesRegras), the code mapping
// (JuntarClientesMapa), the staging copies and their conversion (JuntarClientesCopias), the
// folders (JuntarClientesPastas) and the publishing (JuntarClientesPublicar).

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "foundation/modGlobais.h"
#include "maintenance/ColacaoCodigos.h"
#include "maintenance/JuntarClientes.h"
#include "maintenance/PlanoRetomavel.h"
#include "maintenance/SepararRegras.h"

namespace tabrivo::juntarclientes::interno {

using separar::Sql;

// The mapping (the run's memory, kept after a completed merge) and, while a run is under
// way, its parameters and state.
inline const QString kMapaClientes = QStringLiteral("tmpclijc");
inline const QString kMapaProcessos = QStringLiteral("tmpprojc");
inline const QString kParametros = QStringLiteral("tmp_juncao_parametros");
inline const QString kEstado = QStringLiteral("tmp_juncao_estado");
// Steps of the state table.
inline const QString kPassoCopias = QStringLiteral("copias");        // staging copies made
inline const QString kPassoConvertido = QStringLiteral("convertido");  // their codes converted
inline const QString kPassoPublicado = QStringLiteral("publicado");    // the live tables written
// The column of a staging copy that receives the new identifier of the row.
inline const QString kIdNovo = QStringLiteral("tmp_idjuncao");

// "tmp_" + a product table: the staging copy.
inline QString Copia(const QString& tabela) { return QStringLiteral("tmp_") + tabela; }

// Which clients and processes are merged, as selects of one column of origin codes, with
// the collation their values compare in.
struct Conjuntos {
  Sql clientes;
  Sql processos;
  Colacao colacaoClientes, colacaoProcessos;
  // The mapping tables (quoted), when the sets are theirs: a client or process column of
  // the table itself is then looked up once, by a join that gives its new code too.
  QString mapaClientes, mapaProcessos;
};

// The condition under which a row of an origin table (alias t) is merged, after the joins
// it needs; and, by column (lower case), the expression of the new code that a join found
// (null when the column holds none).
struct RegraTabela {
  QString tabela;
  Sql condicao;
  QString juncoes;
  QHash<QString, QString> novos;
};

// A link by identifier between two tables (the line's column holds the header's identifier).
struct LigacaoId {
  QString tabela, campo, alvo, campoAlvo;
};

// The tables merged, in the order they are staged and published: the catalogue of code
// tables, then the lines of their headers, then the agenda's assistants.
QStringList TabelasJuntadas();
// The identifier links among merged rows.
const std::vector<LigacaoId>& LigacoesIdentificadores();

// The rule of a merged table: a row of a code table is merged when it holds a code and each
// code it holds is of a merged record (an agenda entry without any code, when its
// responsavel is a chosen manager); a line, when its header is merged; an assistant, when its
// agenda entry is. origem: the origin connection (its columns and collations); bd: the
// origin database's quoted name.
RegraTabela RegraJuntar(Ligacao& origem, const QString& bd, const QString& tabela, const Conjuntos& c,
                        const QStringList& gestores);

class Juncao {
 public:
  Juncao(Ligacao& destino, SistemaFicheiros& fs, Interacao& interacao, const ParametrosJuntarClientes& p)
      : l_(destino), fs_(fs), i_(interacao), p_(p),
        plano_(destino, kMapaClientes, {kMapaProcessos, kParametros}, kEstado) {}

  ResultadoJuntarClientes Executar();

 private:
  // ---- checks and preview (JuntarClientesVerificacoes.cpp)
  bool VerificarPastasGestores();  // the checks that need no database; false when one failed (shown)
  bool Verificar();                // the checks against both databases; false when one failed (shown)
  ResultadoJuntarClientes Simular();
  void ContarTabelas(const Conjuntos& c);
  // The preview of the interrupted merge found in the target; false when there is none (or
  // the run is to start again).
  bool SimularContinuacao();
  // The folders a run copies: clientes selects origin code, new code (alias c); processos
  // origin client, new client, origin process, new process.
  std::vector<PastaCopiada> PastasPrevistas(const Sql& clientes, const QString& ordem, const Sql& processos);
  void LerProcessosDeixados();

  // ---- the mapping (JuntarClientesMapa.cpp)
  Sql SelectClientes();   // origin code, new code
  Sql SelectProcessos();  // origin client, new client, origin process, new process
  Conjuntos ConjuntosDaOrigem();
  Conjuntos ConjuntosDoMapa();
  void CriarMapa();
  void LerParametros();
  qint64 PrimeiroCliente();

  // ---- staging copies and their conversion (JuntarClientesCopias.cpp)
  bool CriarCopias();     // false when stopped on request
  bool ConverterCopias();  // false when stopped on request
  QStringList ColunasComunsCitadas(Ligacao& a, const QString& ta, Ligacao& b, const QString& tb);
  QString Autoincremento(const QString& tabela);
  // The statement that makes the staging copy of a table: its columns and keys but its
  // unique keys (other than the identifier's, kept only where links point at the table when
  // the copy numbers its rows), with the column kIdNovo when it has an identifier. (A
  // definition of a shape it does not know: makes the copy like the table and gives the
  // statement that changes it, or nothing.)
  // numerada: asked (the origin holds the identifier), then whether the copy numbers its rows
  // itself (kIdNovo auto-incremented).
  QString DefinicaoCopia(const QString& tabela, const QString& id, bool& numerada);
  // The select list of a staging insert from the origin (alias t) with every code already
  // its new code; colunas (quoted) may gain the column that keeps the old code. The joins
  // it needs are added to the rule's; the rule's joins give codes already looked up.
  QStringList ValoresConvertidos(const QString& tabela, QStringList& colunas, RegraTabela& regra);

  // ---- folders (JuntarClientesPastas.cpp)
  bool CopiarPastas();  // false when stopped on request

  // ---- publishing (JuntarClientesPublicar.cpp)
  bool Publicar();  // false when stopped on request
  void CopiarGestores();
  void LimparCopias();

  void Log(const QString& linha) { EscreverLogExecucao(log_.get(), linha); }
  QString Origem(const QString& tabela) const;  // `origin`.`tabela`
  QSet<QString> TabelasOrigem();
  QSet<QString> TabelasDestino();

  Ligacao& l_;
  SistemaFicheiros& fs_;
  Interacao& i_;
  ParametrosJuntarClientes p_;
  PlanoRetomavel plano_;
  ResultadoJuntarClientes r_;
  Ligacao origem_;
  std::unique_ptr<LogExecucao> log_;
  int digitos_ = 0;
  QSet<QString> tabelasOrigem_, tabelasDestino_;
};

}  // namespace tabrivo::juntarclientes::interno
