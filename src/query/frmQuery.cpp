/*
 * Builds the SQL window and runs one statement at a time through a SessaoQuery that Init opens.
 * ExecutarQuery clears the model, classifies the text and hands it to the session. The session's
 * colunasRecebidas, linhasRecebidas, terminado and falhou signals then fill ModeloResultado and
 * decide whether the stacked pane shows the grid or a message. tipoEmCurso_, temResultado_ and
 * colunasAjustadas_ carry state from the start of a run to these callbacks, and ActualizarAccoes
 * reads EmCurso after each step to enable the actions. Init must come first: without a session
 * ExecutarQuery returns at once.
 */
#include "query/frmQuery.h"

#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

#include "foundation/clsLigacaoBD.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/ExplicarErro.h"
#include "foundation/ui/modOpenFile.h"
#include "query/ModeloResultado.h"
#include "query/SessaoQuery.h"
#include "query/XmlRecordset.h"

namespace tabrivo {

namespace {

// A pane is never made smaller than this by its splitter (709 and 414 twips).
constexpr int kTwipsPorPixel = 15;
// With 15 twips per pixel these come to 47 and 27 pixels, as integer division drops the remainder.
constexpr int kMinimoAltura = 709 / kTwipsPorPixel;
constexpr int kMinimoLargura = 414 / kTwipsPorPixel;

const QColor kAzul(0, 0, 255);
const QColor kCinzento(128, 128, 128);

// Reads the key stored in the item's UserRole data (ROOT, TABELA_ plus a name, or CAMPO_ plus
// field and table). A null item gives an empty key, which matches no prefix.
QString ChaveNo(const QTreeWidgetItem* no) { return no ? no->data(0, Qt::UserRole).toString() : QString(); }

}  // namespace

// No session exists yet, so the closing ActualizarAccoes leaves Executar and Parar disabled until
// Init.
frmQuery::frmQuery(Interacao* interacao, QWidget* pai)
    : QMainWindow(pai), interacao_(interacao, this), modelo_(new ModeloResultado(this)) {
  setObjectName(QStringLiteral("frmQuery"));
  setWindowTitle(QStringLiteral("Query"));

  auto* band1 = addToolBar(QStringLiteral("Band1"));
  band1->setObjectName(QStringLiteral("Band1"));
  band1->setMovable(false);
  executar_ = band1->addAction(QStringLiteral("Executar"), this, &frmQuery::ExecutarQuery);
  executar_->setObjectName(QStringLiteral("Executar"));
  exportarXml_ = band1->addAction(QStringLiteral("Exportar Para XML"), this, &frmQuery::ExportarXML);
  exportarXml_->setObjectName(QStringLiteral("ExportarXML"));
  parar_ = band1->addAction(QStringLiteral("Parar"), this, &frmQuery::PararQuery);
  parar_->setObjectName(QStringLiteral("Parar"));
  parar_->setToolTip(QStringLiteral("Parar a query em execução (Esc)"));

  mnuPopup_ = new QMenu(this);
  mnuPopup_->setObjectName(QStringLiteral("mnuPopup"));
  QAction* select = mnuPopup_->addAction(QStringLiteral("Executar Select"), this, &frmQuery::ExecutarSelect);
  select->setObjectName(QStringLiteral("Select"));

  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->setSizeGripEnabled(false);
  msg_ = new QLabel(this);
  msg_->setObjectName(QStringLiteral("Msg"));
  statusBar()->addWidget(msg_, 1);

  tvTabelas_ = new QTreeWidget;
  tvTabelas_->setObjectName(QStringLiteral("tvTabelas"));
  tvTabelas_->setHeaderHidden(true);
  tvTabelas_->setColumnCount(1);
  // The standard context menu is suppressed; eventFilter opens the table menu on the right-button
  // release instead.
  tvTabelas_->setContextMenuPolicy(Qt::PreventContextMenu);
  tvTabelas_->setMinimumWidth(kMinimoLargura);
  // Mouse events arrive at the viewport, not at the tree itself, so the filter is installed there.
  tvTabelas_->viewport()->installEventFilter(this);
  const QIcon fechada = style()->standardIcon(QStyle::SP_DirClosedIcon);
  const QIcon aberta = style()->standardIcon(QStyle::SP_DirOpenIcon);
  // Both icons are captured by value, so a table node switches between the open and closed folder
  // icons as it expands and collapses.
  connect(tvTabelas_, &QTreeWidget::itemExpanded, this, [this, aberta](QTreeWidgetItem* no) {
    if (no->parent()) no->setIcon(0, aberta);  // a table (the root has no parent)
  });
  connect(tvTabelas_, &QTreeWidget::itemCollapsed, this, [fechada](QTreeWidgetItem* no) {
    if (no->parent()) no->setIcon(0, fechada);
  });

  txtQuery_ = new QPlainTextEdit;
  txtQuery_->setObjectName(QStringLiteral("txtQuery"));
  QFont letra(QStringLiteral("Courier New"));
  letra.setStyleHint(QFont::TypeWriter);
  letra.setFixedPitch(true);
  txtQuery_->setFont(letra);
  txtQuery_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtQuery_->setMinimumHeight(kMinimoAltura);
  // The filter handles F5 (run) and Esc (stop) before the editor's own key handling.
  txtQuery_->installEventFilter(this);

  grelha_ = new QTableView;
  grelha_->setObjectName(QStringLiteral("Grelha"));
  grelha_->setModel(modelo_);
  grelha_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grelha_->setWordWrap(false);
  grelha_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Every row gets one fixed height, the font's line height plus 6 pixels, and the user cannot
  // resize rows.
  grelha_->verticalHeader()->setDefaultSectionSize(grelha_->fontMetrics().height() + 6);

  txtMensagens_ = new QPlainTextEdit;
  txtMensagens_->setObjectName(QStringLiteral("txtMensagens"));
  txtMensagens_->setReadOnly(true);

  // The grid and the messages share one place; one of them shows.
  resultados_ = new QStackedWidget;
  // The grid is added first, so it is the page shown until a message replaces it.
  resultados_->addWidget(grelha_);
  resultados_->addWidget(txtMensagens_);
  resultados_->setMinimumHeight(kMinimoAltura);

  sepHorizontal_ = new QSplitter(Qt::Vertical);
  sepHorizontal_->setObjectName(QStringLiteral("sepHorizontal"));
  sepHorizontal_->addWidget(txtQuery_);
  sepHorizontal_->addWidget(resultados_);
  sepHorizontal_->setChildrenCollapsible(false);
  // Only the results pane grows when the window gets taller.
  sepHorizontal_->setStretchFactor(1, 1);
  sepHorizontal_->setMinimumWidth(kMinimoLargura);

  sepVertical_ = new QSplitter(Qt::Horizontal);
  sepVertical_->setObjectName(QStringLiteral("sepVertical"));
  sepVertical_->addWidget(tvTabelas_);
  sepVertical_->addWidget(sepHorizontal_);
  sepVertical_->setChildrenCollapsible(false);
  sepVertical_->setStretchFactor(1, 1);
  // The starting split is 200 and 600 pixels; PreencherTabelas may later widen the first part.
  sepVertical_->setSizes({200, 600});
  sepHorizontal_->setSizes({150, 350});
  setCentralWidget(sepVertical_);
  resize(900, 600);

  ActualizarAccoes();
}

frmQuery::~frmQuery() {
  // The session lets go of its connection in its own time, also mid-run.
  if (sessao_) sessao_->Encerrar();
}

void frmQuery::Init(bool ligarMysql) {
  const clsLigacaoBD& definicoes = LigacaoBD();
  // With ligarMysql the database named mysql replaces the configured one, while server and account
  // stay those of definicoes.
  const QString basedados = ligarMysql ? QStringLiteral("mysql") : definicoes.Basedados();
  QList<TabelaQuery> tabelas;
  // The new session is opened before the old one is closed. If Abrir raises, the window keeps its
  // previous session, title and tree.
  SessaoQuery* sessao = SessaoQuery::Abrir(definicoes, basedados, tabelas);
  if (sessao_) sessao_->Encerrar();
  sessao_ = sessao;
  connect(sessao, &SessaoQuery::colunasRecebidas, this, &frmQuery::ColunasRecebidas);
  connect(sessao, &SessaoQuery::linhasRecebidas, this, &frmQuery::LinhasRecebidas);
  connect(sessao, &SessaoQuery::terminado, this, &frmQuery::Terminado);
  connect(sessao, &SessaoQuery::falhou, this, &frmQuery::Falhou);

  // basedados_ must be set before PreencherTabelas, which labels the root node with it.
  basedados_ = basedados;
  setWindowTitle(QStringLiteral("Query (") + basedados_ + QLatin1Char(')'));
  PreencherTabelas(tabelas);
  ActualizarAccoes();
}

void frmQuery::PreencherTabelas(const QList<TabelaQuery>& tabelas) {
  // Drops every node left by an earlier Init before the tree is rebuilt.
  tvTabelas_->clear();
  auto* raiz = new QTreeWidgetItem(tvTabelas_, {basedados_});
  // eventFilter checks the TABELA_ prefix given below before it offers the Select menu; the root
  // and field keys never match it.
  raiz->setData(0, Qt::UserRole, QStringLiteral("ROOT"));
  raiz->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
  QFont negrito = raiz->font(0);
  negrito.setBold(true);
  raiz->setFont(0, negrito);

  const QIcon icone = style()->standardIcon(QStyle::SP_DirClosedIcon);
  for (const TabelaQuery& t : tabelas) {
    auto* no = new QTreeWidgetItem(raiz, {t.nome});
    no->setData(0, Qt::UserRole, QStringLiteral("TABELA_") + t.nome);
    no->setIcon(0, icone);
    no->setFont(0, negrito);
    no->setForeground(0, kAzul);
    PreencherCampos(no, t);
  }
  raiz->setExpanded(true);
  // The list widens to show the tables' names whole, up to a point.
  tvTabelas_->resizeColumnToContents(0);
  // Example: a column of 250, a scroll bar of 16 and a frame of 1 give 250+16+2+8 = 276; a column
  // of 400 is capped at 360.
  const int largura = qMin(360, tvTabelas_->columnWidth(0) + tvTabelas_->verticalScrollBar()->sizeHint().width() +
                                    2 * tvTabelas_->frameWidth() + 8);
  const QList<int> partes = sepVertical_->sizes();
  // The tree only ever widens. If it already has 300 pixels and needs 276, the sizes stay. The
  // right part keeps at least kMinimoLargura, so a total of 800 with a width of 360 leaves it 440.
  if (partes.size() == 2 && largura > partes[0]) {
    const int total = partes[0] + partes[1];
    sepVertical_->setSizes({largura, qMax(total - largura, kMinimoLargura)});
  }
}

void frmQuery::PreencherCampos(QTreeWidgetItem* noTabela, const TabelaQuery& tabela) {
  const QIcon icone = style()->standardIcon(QStyle::SP_FileIcon);
  for (const CampoTabela& c : tabela.campos) {
    // Each field shows as its name with the type in brackets, e.g. id(int). Its key adds the
    // table's name, so equal field names in different tables stay apart.
    auto* no = new QTreeWidgetItem(noTabela, {c.nome + QLatin1Char('(') + c.tipo + QLatin1Char(')')});
    no->setData(0, Qt::UserRole, QStringLiteral("CAMPO_") + c.nome + QLatin1Char('_') + tabela.nome);
    no->setIcon(0, icone);
    no->setForeground(0, kCinzento);
  }
}

// False when there is no session, including after the session object is destroyed, because the
// QPointer then reads null.
bool frmQuery::EmCurso() const { return sessao_ && sessao_->EmCurso(); }

void frmQuery::ExecutarQuery() {
  // Returns silently with no session or while a statement runs, so only one statement runs at a
  // time.
  if (!sessao_ || sessao_->EmCurso()) return;
  StatusBarMsg(QString());

  // Selected text runs alone: selecting one of three statements runs only that one.
  QString sql = txtQuery_->textCursor().selectedText();
  if (sql.isEmpty()) {
    sql = txtQuery_->toPlainText();
  } else {
    // The editor marks line ends in a selection with paragraph separators.
    sql.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    sql.replace(QChar::LineSeparator, QLatin1Char('\n'));
  }

  // Each run starts from an empty grid. temResultado_ stays false until Terminado, which blocks
  // the export in the meantime.
  modelo_->Limpar();
  temResultado_ = false;
  colunasAjustadas_ = false;
  // The type chosen here, not the reply, decides in the callbacks whether rows go to the grid
  // (Registos) or a message is shown.
  tipoEmCurso_ = ClassificarQuery(sql);
  sessao_->Executar(sql);
  ActualizarAccoes();
}

void frmQuery::ExecutarSelect() {
  if (EmCurso()) return;
  // Replaces the editor's whole text with a select of the table recorded by eventFilter, with its
  // name quoted by CitarNome.
  txtQuery_->setPlainText(QStringLiteral("select * from ") + CitarNome(tabelaSeleccionada_));
  ExecutarQuery();
}

void frmQuery::PararQuery() {
  // Does nothing without a session.
  if (sessao_) sessao_->Parar();
}

void frmQuery::ColunasRecebidas(const QList<ColunaResultado>& colunas) {
  // The model is reset with the columns whatever the type; only a Registos run switches to the
  // grid and starts the count at 0.
  modelo_->Reiniciar(colunas);
  if (tipoEmCurso_ != TipoQuery::Registos) return;
  MostraGrelha();
  StatusBarMsg(QStringLiteral("0 Registo(s)."));
}

void frmQuery::LinhasRecebidas(const std::vector<LotePartilhado>& lotes) {
  modelo_->Acrescentar(lotes);
  if (tipoEmCurso_ != TipoQuery::Registos) return;
  // The count is the model's total so far: after batches of 500 and 300 it reads 800.
  StatusBarMsg(QString::number(modelo_->Resultado().Linhas()) + QStringLiteral(" Registo(s)."));
  // Columns are sized on the first batch that brings rows. AjustarColunas keeps the flag false
  // while the model is empty.
  if (!colunasAjustadas_) AjustarColunas();
}

void frmQuery::Terminado(const ResultadoExecucao& resultado) {
  temResultado_ = true;
  if (tipoEmCurso_ == TipoQuery::Registos) {
    // A reply without columns shows the grid here, so a Registos run always ends on the grid.
    if (!resultado.comColunas) MostraGrelha();
    if (!colunasAjustadas_) AjustarColunas();
    // The final count comes from the session's result, not from the model.
    StatusBarMsg(QString::number(resultado.linhas) + QStringLiteral(" Registo(s)."));
  } else {
    // A command reports afectados: an update of 3 rows shows "3 Registo(s) afectado(s)."
    StatusBarMsg(QString::number(resultado.afectados) + QStringLiteral(" Registo(s) afectado(s)."));
    MostraMensagem(QStringLiteral("Query executada com sucesso"));
  }
  ActualizarAccoes();
}

void frmQuery::Falhou(const QString& erro) {
  // A failure drops any partial rows and blocks the export. The explained error then replaces the
  // grid.
  modelo_->Limpar();
  temResultado_ = false;
  MostraMensagem(ui::ExplicarErro(ErroPrograma, erro));
  StatusBarMsg(QString());
  ActualizarAccoes();
}

void frmQuery::AjustarColunas() {
  grelha_->resizeColumnsToContents();
  // The flag stays false while there are no rows, so widths fitted to the headers alone are fitted
  // again once data arrives.
  colunasAjustadas_ = modelo_->rowCount() > 0;
}

void frmQuery::MostraGrelha() {
  txtMensagens_->clear();
  resultados_->setCurrentWidget(grelha_);
  // Widths first fit the headers alone; AjustarColunas fits them again once rows exist.
  grelha_->resizeColumnsToContents();
}

void frmQuery::MostraMensagem(const QString& texto) {
  txtMensagens_->setPlainText(texto);
  resultados_->setCurrentWidget(txtMensagens_);
}

void frmQuery::StatusBarMsg(const QString& texto) { msg_->setText(texto); }

void frmQuery::ActualizarAccoes() {
  const bool emCurso = EmCurso();
  // Executar needs a session and no run. Export needs only that nothing runs, since ExportarXML
  // checks temResultado_ itself. Parar is enabled only during a run.
  executar_->setEnabled(sessao_ && !emCurso);
  exportarXml_->setEnabled(!emCurso);
  parar_->setEnabled(emCurso);
}

void frmQuery::ExportarXML() {
  if (!temResultado_ || EmCurso()) return;
  // The result is taken by value while nothing runs. The lambda below captures this value, so the
  // write does not read the live model.
  const ResultadoQuery resultado = modelo_->Resultado();
  QPointer<frmQuery> janela(this);
  const QString caminho = DialogoGuardarXML(this);
  // The window may be destroyed while the file dialog is open; the QPointer then reads null and
  // the method leaves without touching members.
  if (!janela) return;
  // An empty path is reported with the same message as a refused export.
  if (caminho.isEmpty()) {
    interacao_->Mensagem(ErroGravacaoFicheiro());
    return;
  }
  ExecutorComProgresso::Opcoes opcoes;
  opcoes.titulo = QStringLiteral("Exportar Para XML");
  // Progress and stop requests during the write go through the window's own Interacao.
  opcoes.interacao = interacao_.get();
  // The dialog asked before choosing a file that exists: the person agreed to replace it.
  ExecutorComProgresso::Executar(this, opcoes, [resultado, caminho](Ligacao&, Interacao& interacao) {
    GravarXmlRecordset(resultado, caminho, &interacao, /*substituir=*/true);
  });
}

bool frmQuery::eventFilter(QObject* objecto, QEvent* evento) {
  if (objecto == txtQuery_) {
    if (evento->type() == QEvent::KeyRelease) {
      auto* tecla = static_cast<QKeyEvent*>(evento);
      // F5 acts on key release and ignores auto-repeat, so holding the key starts only one run.
      if (tecla->key() == Qt::Key_F5 && !tecla->isAutoRepeat()) ExecutarQuery();
    } else if (evento->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
      PararQuery();
      // Esc in the editor is consumed here, whether or not a statement is running.
      return true;
    }
  } else if (objecto == tvTabelas_->viewport() && evento->type() == QEvent::MouseButtonRelease) {
    auto* rato = static_cast<QMouseEvent*>(evento);
    QTreeWidgetItem* no = tvTabelas_->currentItem();
    // Only a selected table node opens the menu, never the root or a field. Its shown name is
    // recorded for ExecutarSelect.
    if (rato->button() == Qt::RightButton && no && no->isSelected() &&
        ChaveNo(no).startsWith(QLatin1String("TABELA_"))) {
      tabelaSeleccionada_ = no->text(0);
      mnuPopup_->popup(rato->globalPosition().toPoint());
    }
  }
  // Every other event, the F5 release included, goes on to the base handler.
  return QMainWindow::eventFilter(objecto, evento);
}

void frmQuery::keyPressEvent(QKeyEvent* evento) {
  // Esc elsewhere in the window stops a run; with nothing running it goes to QMainWindow as usual.
  if (evento->key() == Qt::Key_Escape && EmCurso()) {
    PararQuery();
    return;
  }
  QMainWindow::keyPressEvent(evento);
}

}  // namespace tabrivo
