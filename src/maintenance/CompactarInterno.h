#pragma once

// The client compaction's run, shared by its files: the plan (CompactarPlano), the
// database pass (CompactarBaseDados), the folder pass (CompactarPastas) and the run itself
// with the client-by-client path of older plans (CompactarClientes).

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <iterator>

#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/ColacaoCodigos.h"
#include "maintenance/CompactarClientes.h"
#include "maintenance/DigitosCodigos.h"
#include "maintenance/JuntarProcessos.h"
#include "maintenance/MudarCodigo.h"
#include "maintenance/MudarPasta.h"

namespace tabrivo::compactar::interno {

// The plan: every client with its new code (and whether it is converted), and beside it
// the processes that get new codes, the document folders whose paths follow them, and the
// state of the run. The tables are filled under the "_novo" names and renamed in one step
// once complete, so tmp_compactar_clientes exists only with a whole plan beside it. A plan
// table without the state table comes from an earlier version and is continued client by
// client.
inline const QString kTabela = QStringLiteral("tmp_compactar_clientes");
inline const QString kProcessos = QStringLiteral("tmp_compactar_processos");
inline const QString kCaminhos = QStringLiteral("tmp_compactar_caminhos");
inline const QString kEstado = QStringLiteral("tmp_compactar_estado");
inline const QString kGeral = QStringLiteral("GERAL");

// The codes that clients and processes hold while the unique codes are swapped; no real
// code may begin like this.
inline const QString kTemporario = QStringLiteral("~#");

// Clients are marked converted at most once in this many milliseconds (each mark is a
// commit that waits for the disk); a stop repeats the steps since the last mark.
inline constexpr int kMsEntreMarcas = 1000;

// Held-back lines of a group are written in pieces of about this size.
inline constexpr qsizetype kBytesProgressoEmGrupo = 64 * 1024;
inline constexpr qsizetype kLinhasActividadeEmGrupo = 2000;

// The tables whose rows follow a client and its processes: every table of the catalogue
// (left behind, a row would belong to whichever client or process gets that code next).
// clientes and processos change first, through temporary codes.
inline std::vector<const TabelaCodigos*> TabelasPassagem() {
  std::vector<const TabelaCodigos*> r;
  for (const TabelaCodigos& t : CatalogoCodigos())
    if (t.Nome() != QLatin1String("clientes") && t.Nome() != QLatin1String("processos")) r.push_back(&t);
  return r;
}

// The client-keyed rows that follow a client when it is handled on its own: the
// compaction's own list first, in its order, then the other client columns.
inline std::vector<CampoCodigo> CamposClienteMovido() {
  std::vector<const TabelaCodigos*> t;
  for (const TabelaCodigos& k : CatalogoCodigos())
    if (k.Nome() != QLatin1String("clientes") && k.Nome() != QLatin1String("processos") &&
        (k.Tem(TipoCodigo::Cliente) || k.Tem(TipoCodigo::Conta) || k.Tem(TipoCodigo::Nota)))
      t.push_back(&k);
  std::stable_sort(t.begin(), t.end(), [](const TabelaCodigos* a, const TabelaCodigos* b) {
    return (a->ordemCompactar == 0 ? 1000 : a->ordemCompactar) <
           (b->ordemCompactar == 0 ? 1000 : b->ordemCompactar);
  });
  std::vector<CampoCodigo> r;
  for (const TabelaCodigos* k : t)
    for (const ColunaCodigo& c : k->colunas)
      if (c.tipo == TipoCodigo::Cliente || c.tipo == TipoCodigo::Conta || c.tipo == TipoCodigo::Nota)
        r.push_back({k->tabela, c.campo, c.tipo});
  return r;
}

inline bool Escolhido(const QString& campo) {
  const QString c = campo.trimmed();
  return !c.isEmpty() && c != QStringLiteral("<Escolher>");
}

class Compactacao {
 public:
  Compactacao(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao, const ParametrosCompactar& p)
      : l_(ligacao),
        fs_(fs),
        i_(interacao),
        p_(p),
        plano_(ligacao, kTabela, {kProcessos, kCaminhos}, kEstado) {
    progresso_.setFileName(p.ficheiroProgresso.isEmpty()
                               ? QDir(PastaAplicacao()).filePath(QStringLiteral("tabrivo_compactacao.log"))
                               : p.ficheiroProgresso);
    if (Escolhido(p.campoClientes)) campoClientes_ = Campo(QStringLiteral("clientes"), p.campoClientes);
    if (Escolhido(p.campoProcessos)) campoProcessos_ = Campo(QStringLiteral("processos"), p.campoProcessos);
    digitos_ = LerDigitosCodigos(l_);
  }

  ResultadoCompactar Executar();

 private:
  // A column of the table, quoted; an unknown one stops the run before anything changes.
  QString Campo(const QString& tabela, const QString& campo);

  void LogMensagem(const QString& texto);
  const QByteArray& DataProgresso();
  // Writes the progress lines and the activity-log lines held back.
  void GravarRegistos();
  // The lines of the folder pass are held back and written with the marks of their
  // clients (and when the pass ends, however it ends): a run stopped in between repeats
  // those clients and writes their lines then.
  class RegistosEmGrupo {
   public:
    explicit RegistosEmGrupo(Compactacao& c) : c_(c) { c_.emGrupo_ = true; }
    ~RegistosEmGrupo() {
      c_.emGrupo_ = false;
      try {
        c_.GravarRegistos();
      } catch (...) {
      }
    }
    RegistosEmGrupo(const RegistosEmGrupo&) = delete;
    RegistosEmGrupo& operator=(const RegistosEmGrupo&) = delete;

   private:
    Compactacao& c_;
  };

  bool CopiaSeguranca();

  // The clients that share their name with another, each with the client it joins.
  std::vector<LinhaPlano> Duplicados();

  bool Verificar_Clientes_Duplicados();

  // Old -> new for every client in code order; a new code that a later client still holds
  // would merge two clients, so it stops the run before anything changes.
  std::vector<LinhaPlano> Numerar(const QStringList& codigos);

  QStringList Clientes();

  ResultadoCompactar Simular();

  // The merges of same-name clients, then every remaining client with its new code.
  std::vector<LinhaPlano> PlanoSimples();

  // Client folders that stay under an old code which another client receives.
  qint64 PastasComOutroDono(const std::vector<LinhaPlano>& plano);

  void Compactar();

  // The plan of an earlier version, continued client by client.
  void CompactarPorCliente();

  // ---- The plan and the set-based run -------------------------------------------------

  struct ProcessoPlano {
    QString antigo, novo;
    bool pasta = false;  // its folder exists under the old client's folder
  };
  struct ClientePlano {
    QString antigo, novo;
    bool geral = false;  // its GERAL folder exists
    std::vector<ProcessoPlano> processos;
    // The other entries of its folder (files, folders of no process of its own): they move
    // with it, or the client that gets the old code would find them in its folder.
    QStringList soltas;
    bool Muda() const { return antigo != novo; }
  };

  bool BaseDadosConvertida() { return plano_.Feito(QStringLiteral("bd")); }
  bool PlanoComPastas() { return plano_.Feito(QStringLiteral("pastas")); }

  // Sequences in use by process codes, per text before one of their "." (case folded),
  // as ProximoProcesso finds them.
  class Sequencias {
   public:
    void Registar(const QString& codigo, int delta) {
      for (qsizetype i = codigo.indexOf(QLatin1Char('.')); i >= 0;
           i = codigo.indexOf(QLatin1Char('.'), i + 1)) {
        const QString prefixo = codigo.left(i);
        const qint64 n = juntar::Sequencia(prefixo, codigo);
        if (n < 0) continue;
        QHash<qint64, int>& s = usados_[prefixo.toCaseFolded()];
        if ((s[n] += delta) <= 0) s.remove(n);
      }
    }
    bool Usada(const QString& cliente, qint64 n) const {
      const auto it = usados_.constFind(cliente.toCaseFolded());
      return it != usados_.cend() && it->contains(n);
    }

   private:
    QHash<QString, QHash<qint64, int>> usados_;
  };

  // Text order as the database sorts codes (case and trailing blanks ignored).
  static bool Maior(const QString& a, const QString& b) { return ChaveCodigo(a).compare(ChaveCodigo(b)) > 0; }

  // The whole plan, worked out as the client-by-client run would meet the database: each
  // client in code order, its processes in code order, every new base taken after the
  // highest sequence of the client's codes at that moment and past any sequence in use.
  std::vector<ClientePlano> Planear();

  // Which folders move, checked before anything changes: every destination must be free
  // when its turn comes (or be left by a folder that moved before it).
  void PlanearPastas(std::vector<ClientePlano>& plano);

  // Writes the plan made by Planear, and keeps it (planoDestaExecucao_) for the folder pass
  // of the same run.
  void CriarPlano();

  // The new value of one code column of a table, looked up in the plan by the row's own
  // values.
  struct Colacoes {
    Colacao cli, pro, cam;  // the plan's columns
  };

  QString NovoCliente(const QString& tabela, const Colacoes& k);

  static bool TemProcesso(const QString& tabela);

  // The client's account ("C" + code) follows the client.
  QString NovaConta(const QString& tabela, const QString& campo, const Colacoes& k);

  QString NovoProcesso(const QString& tabela, const Colacoes& k);

  // The note of a client or of a process follows its owner's code.
  QString NovaChave(const Colacoes& k);

  // Whether the installation has the table (read once).
  const QSet<QString>& Tabelas();
  bool Existe(const QString& tabela) { return Tabelas().contains(tabela.toLower()); }

  // "Pendentes\<client>\<folder>\rest": the two segments follow the folder when it moves.
  QString NovoCaminho(const Colacoes& k);

  // The database part of the plan, in one transaction: the clients' and processes' unique
  // codes through temporary codes (a new code may still be another row's old one), then
  // every other table in one pass, each row mapped once by its own values. False when
  // stopped on request (nothing changed).
  bool ConverterBaseDados();

  void Marcar(std::vector<int>& ordens);

  // A folder of the plan goes to its new place unless it is there already: after a stop,
  // the steps since the last marks are repeated, and by then a later client's folder may
  // have taken the old place. pasta1 and pasta2 are the client folders.
  void MoverPastaPlano(const QString& pasta1, const QString& nome1, const QString& pasta2, const QString& nome2);

  // A loose entry of a client folder (file, link or folder) goes under the same name into
  // the client's new folder, unless the step was done before a stop.
  void MoverEntradaPlano(const QString& pasta1, const QString& nome, const QString& pasta2);

  // After the database part: the folders client by client in plan order, with the
  // progress lines of a client-by-client run; clients marked converted in groups. False
  // when stopped on request.
  bool MoverPastasEMarcar();

  // A GERAL folder under a code that no client of the plan holds belongs to a client that
  // is gone; the client that gets that code must not find its documents mixed with those.
  void VerificarPastasGeral(const std::vector<LinhaPlano>& plano);

  void MoverCliente(const QString& c1, const QString& c2, bool apagar, bool renomear);

  void MoveProcesso(const QString& c1, const QString& processo, const QString& c2, const QString& novo);

  // The client's GERAL folder goes with it. Only a merge of two same-name clients may put
  // it into a GERAL folder that is already there; the destination's own documents stay and
  // an incoming entry whose name is taken gets the old client code added to its name.
  void MoveDocumentosGeral(const QString& c1, const QString& c2, bool juntar);

  void JuntarPasta(const QString& origem, const QString& destino, const QString& caminhoOrigem,
                   const QString& caminhoDestino, const QString& c1);

  Ligacao& l_;
  SistemaFicheiros& fs_;
  Interacao& i_;
  const ParametrosCompactar& p_;
  PlanoRetomavel plano_;  // the plan's work tables and its state
  QFile progresso_;
  bool progressoFalhou_ = false;
  bool emGrupo_ = false;        // lines held back until GravarRegistos
  QByteArray linhasProgresso_;  // for the progress file
  QStringList linhasActividade_;  // for the activity log
  qint64 segundoProgresso_ = -1;
  QByteArray dataProgresso_;  // "[date time]: " of segundoProgresso_, in UTF-8
  QSet<QString> tabelas_;
  bool tabelasLidas_ = false;
  QString campoClientes_;
  QString campoProcessos_;
  ResultadoCompactar r_;
  DigitosCodigos digitos_;  // the office's widths
  bool continuar_ = false;  // continue the plan of an interrupted run
  // The plan as this run wrote it (empty when the run continues a plan found in the
  // database): the folder pass need not read it back.
  std::vector<ClientePlano> planoDestaExecucao_;
};

}  // namespace tabrivo::compactar::interno
