#pragma once

#include <QMainWindow>
#include <QPointer>

#include "foundation/Interacao.h"
#include "foundation/ui/InteracaoPropria.h"
#include "query/MotorQuery.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace tabrivo {

class ModeloResultado;
class SessaoQuery;

// The SQL window: the tables of a database in a tree, an editor whose statement runs on
// the window's own connection (in a thread of its own, so the window stays responsive and
// a running statement can be stopped), the rows in a read-only grid as they arrive, or a
// message, and the export of the current result to XML.
class frmQuery : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmQuery(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmQuery() override;

  // Connects to the configured database, or to "mysql" with ligarMysql, on the server and
  // with the account of LigacaoBD, and fills the tree. Raises the driver's error.
  void Init(bool ligarMysql);

  // Runs the selected text of the editor, or all of it when nothing is selected.
  void ExecutarQuery();
  // Asks the server to stop the statement that is running.
  void PararQuery();
  void ExportarXML();

  void MostraGrelha();
  void MostraMensagem(const QString& texto);
  void StatusBarMsg(const QString& texto);

  bool EmCurso() const;
  const QString& Basedados() const { return basedados_; }

 protected:
  bool eventFilter(QObject* objecto, QEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;

 private:
  void PreencherTabelas(const QList<TabelaQuery>& tabelas);
  void PreencherCampos(QTreeWidgetItem* noTabela, const TabelaQuery& tabela);
  void ExecutarSelect();
  void ActualizarAccoes();
  void AjustarColunas();

  void ColunasRecebidas(const QList<ColunaResultado>& colunas);
  void LinhasRecebidas(const std::vector<LotePartilhado>& lotes);
  void Terminado(const ResultadoExecucao& resultado);
  void Falhou(const QString& erro);

  InteracaoPropria interacao_;
  QString basedados_;
  QString tabelaSeleccionada_;
  QPointer<SessaoQuery> sessao_;
  ModeloResultado* modelo_;
  TipoQuery tipoEmCurso_ = TipoQuery::Comando;
  bool temResultado_ = false;
  bool colunasAjustadas_ = false;

  QSplitter* sepVertical_;
  QSplitter* sepHorizontal_;
  QTreeWidget* tvTabelas_;
  QPlainTextEdit* txtQuery_;
  QStackedWidget* resultados_;
  QTableView* grelha_;
  QPlainTextEdit* txtMensagens_;
  QAction* executar_;
  QAction* exportarXml_;
  QAction* parar_;
  QMenu* mnuPopup_;
  QLabel* msg_;
};

}  // namespace tabrivo
