/*
 * Runs the installation check VerificarInstalacao on an ExecutorComProgresso worker, which opens
 * its own connection from the stored settings. The outcome is moved into resultado_. Mostrar then
 * fills the tree with one row per finding and one row per file without a record, and writes a
 * summary line. Changing the current row shows the explanation of that row's kind. Guardar writes
 * the last result as JSON, TSV or plain text, chosen by the file extension, through QSaveFile.
 * Init only stores settings, and the Guardar button stays disabled until Mostrar has run once.
 */
#include "maintenance/frmVerificarInstalacao.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/SistemaFicheiros.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/Formulario.h"
#include "foundation/ui/modOpenFile.h"
#include "foundation/ui/TamanhoJanela.h"

namespace tabrivo {

using ui::Botao;
using ui::Controlo;
using ui::Etiqueta;

frmVerificarInstalacao::frmVerificarInstalacao(Interacao* interacao, QWidget* pai)
    : QWidget(pai), interacaoDada_(interacao), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmVerificarInstalacao"));
  setWindowTitle(QStringLiteral("Verificar Instalação"));

  auto* label1 = Etiqueta(this, "Label1",
                          QStringLiteral("Verifica a base de dados e a pasta de documentos sem mudar nada: o que as "
                                         "renumerações, compactações, separações e junções têm de encontrar em "
                                         "ordem."));
  label1->setWordWrap(true);
  lblResumo_ = Etiqueta(this, "lblResumo", QString());
  lstAchados_ = Controlo<QTreeWidget>(this, "lstAchados");
  lstAchados_->setHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Tabela ou pasta"), QStringLiteral("Código"),
                                QStringLiteral("Quantidade"), QStringLiteral("Detalhe")});
  lstAchados_->setRootIsDecorated(false);
  lstAchados_->setUniformRowHeights(true);
  lstAchados_->header()->setSectionResizeMode(QHeaderView::Interactive);
  // Each change of the current row refreshes the explanation below the list.
  connect(lstAchados_, &QTreeWidget::currentItemChanged, this, &frmVerificarInstalacao::MostrarExplicacao);
  lblExplicacao_ = Etiqueta(this, "lblExplicacao", QString());
  lblExplicacao_->setWordWrap(true);
  chkFicheiros_ = Controlo<QCheckBox>(this, "chkFicheiros");
  chkFicheiros_->setText(QStringLiteral("Listar os ficheiros sem registo"));

  auto* verificar = Botao(this, "cmdVerificar", QStringLiteral("Verificar"));
  auto* guardar = Botao(this, "cmdGuardar", QStringLiteral("Guardar..."));
  auto* sair = Botao(this, "cmdSair", QStringLiteral("Sair"));
  connect(verificar, &QPushButton::clicked, this, &frmVerificarInstalacao::Verificar);
  connect(guardar, &QPushButton::clicked, this, &frmVerificarInstalacao::cmdGuardar_Click);
  connect(sair, &QPushButton::clicked, this, &frmVerificarInstalacao::cmdSair_Click);
  // There is nothing to save before the first result. Mostrar enables the button.
  guardar->setEnabled(false);

  auto* disposicao = new QVBoxLayout(this);
  disposicao->addWidget(label1);
  disposicao->addWidget(chkFicheiros_);
  disposicao->addWidget(lblResumo_);
  disposicao->addWidget(lstAchados_, 1);
  disposicao->addWidget(lblExplicacao_);
  disposicao->addLayout(ui::LinhaBotoes({verificar, guardar}, {sair}));
  resize(820, 480);
  ui::AjustarFormulario(this, 1100);
}

frmVerificarInstalacao::~frmVerificarInstalacao() = default;

void frmVerificarInstalacao::Init() { Init(LigacaoBD()); }

// No connection is opened here. Each Verificar run opens one on the worker from these settings.
void frmVerificarInstalacao::Init(const clsLigacaoBD& definicoes) { definicoes_ = definicoes; }

void frmVerificarInstalacao::Verificar() {
  ParametrosVerificar p;
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(definicoes_.CaminhoCentral());
  // The box is read at click time, so each run uses its current state.
  p.listarFicheiros = chkFicheiros_->isChecked();
  // The result is shared so it outlives the lambda's copies and can be read here after Executar
  // returns.
  auto resultado = std::make_shared<ResultadoVerificar>();
  // A null janela after the run means the window was deleted while the progress dialog was open.
  QPointer<frmVerificarInstalacao> janela(this);
  QString erro;
  // The worker opens its own connection from the same settings.
  const bool ok = ExecutorComProgresso::Executar(
      this, {windowTitle(), definicoes_, interacaoDada_, false},
      [p, resultado](Ligacao& ligacao, Interacao& interacao) {
        *resultado = VerificarInstalacao(ligacao, interacao, p);
      },
      &erro);
  if (!janela) return;
  // On failure the previous result, if any, stays in resultado_ and on screen unchanged.
  if (!ok) {
    interacao_->Mensagem(erro);
    return;
  }
  // The new result replaces the previous one, so Resultado() and Guardar always refer to the last
  // run that completed.
  resultado_ = std::make_unique<ResultadoVerificar>(std::move(*resultado));
  Mostrar();
  // A cancelled run is still shown. The message comes after the list so the partial findings are
  // visible behind it.
  if (resultado_->cancelado) interacao_->Mensagem(QStringLiteral("Operação cancelada."));
}

void frmVerificarInstalacao::Mostrar() {
  lstAchados_->clear();
  lblExplicacao_->clear();
  const ResultadoVerificar& r = *resultado_;
  for (const Achado& a : r.achados) {
    auto* item = new QTreeWidgetItem(lstAchados_, {TituloTipo(a.tipo), a.local, a.codigo,
                                                   QString::number(a.quantidade), a.detalhe});
    // The kind is stored as an int in column 0 so that MostrarExplicacao can turn it back into a
    // TipoAchado.
    item->setData(0, Qt::UserRole, int(a.tipo));
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 0; c < 5; ++c) item->setToolTip(c, ExplicacaoTipo(a.tipo));
  }
  // Each unrecorded file gets its own row, with its path in the "Tabela ou pasta" column and a
  // quantity of 1. These rows have no tooltip.
  for (const QString& f : r.ficheirosSemRegisto) {
    auto* item = new QTreeWidgetItem(lstAchados_, {TituloTipo(TipoAchado::FicheirosSemRegisto), f, QString(),
                                                   QStringLiteral("1"), QString()});
    item->setData(0, Qt::UserRole, int(TipoAchado::FicheirosSemRegisto));
  }
  // Only the first four columns are fitted to their contents. Detalhe, the last column, is left to
  // the header.
  for (int c = 0; c < 4; ++c) lstAchados_->resizeColumnToContents(c);
  const qint64 problemas = r.Problemas();
  QString resumo = problemas == 0 ? QStringLiteral("Nenhum problema encontrado.")
                                  : QStringLiteral("Problemas encontrados: %1").arg(problemas);
  if (r.cancelado) resumo += QStringLiteral(" (verificação cancelada: a lista está incompleta)");
  lblResumo_->setText(resumo);
  // Looks the button up by the object name given in the constructor, so the two names must match.
  findChild<QPushButton*>(QStringLiteral("cmdGuardar"))->setEnabled(true);
  // Selecting the first row fires currentItemChanged, so its explanation shows at once.
  if (lstAchados_->topLevelItemCount() > 0) lstAchados_->setCurrentItem(lstAchados_->topLevelItem(0));
}

void frmVerificarInstalacao::MostrarExplicacao() {
  const QTreeWidgetItem* item = lstAchados_->currentItem();
  // With no current row, for example after clear, the explanation is emptied.
  lblExplicacao_->setText(item ? ExplicacaoTipo(TipoAchado(item->data(0, Qt::UserRole).toInt())) : QString());
}

bool frmVerificarInstalacao::Guardar(const QString& caminho) {
  // Before any run there is nothing to write. The method returns false without a message.
  if (!resultado_) return false;
  QString texto;
  // The extension check ignores case, so "a.JSON" is written as JSON. Any other extension, or
  // none, gives plain text.
  if (caminho.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
    texto = AchadosJson(*resultado_);
  else if (caminho.endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive))
    texto = AchadosTsv(*resultado_);
  else
    texto = AchadosTexto(*resultado_);
  // Written whole or not at all: an old file of that name stays until the new one is complete.
  QSaveFile f(caminho);
  // If opening, writing or committing fails, the message includes QSaveFile's error and the method
  // returns false. Without a commit the destination file is left as it was.
  if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit()) {
    interacao_->Mensagem(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(caminho, f.errorString()));
    return false;
  }
  return true;
}

void frmVerificarInstalacao::cmdGuardar_Click() {
  const QString caminho = DialogoFicheiro(
      QString(), QStringLiteral("Texto (*.txt);;Separado por tabulações (*.tsv);;JSON (*.json)"), 1,
      QStringLiteral("txt"), QStringLiteral("verificacao.txt"), QStringLiteral("Guardar a verificação"), this, false);
  // An empty path writes nothing.
  if (!caminho.isEmpty()) Guardar(caminho);
}

void frmVerificarInstalacao::cmdSair_Click() {
  // Inside the MDI frame the sub-window is the target, so closing it with WA_DeleteOnClose
  // destroys this form as well.
  QWidget* alvo = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
  alvo->setAttribute(Qt::WA_DeleteOnClose);
  alvo->close();
}

}  // namespace tabrivo
