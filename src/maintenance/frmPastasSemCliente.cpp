/*
 * Reads, from the document root, the folders that ListarPastasSemCliente reports and splits them
 * in two: protected folders go to List2 with their reason, and the others go to List1, already
 * selected, with their file count and size stored on the item. Processar rebuilds PastaSemCliente
 * records from the selected List1 items, asks for confirmation, and passes the names to
 * ApagarPastas on an ExecutorComProgresso worker, which uses its own connection opened from
 * definicoes_. Both lists are then read again. Init must run first, because ListarPastas needs
 * ligacao_ and Raiz needs definicoes_.
 */
#include "maintenance/frmPastasSemCliente.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/ExplicarErro.h"
#include "foundation/ui/TamanhoJanela.h"
#include "maintenance/PastasSemCliente.h"

namespace tabrivo {

namespace {

// Item data roles on List1 items. They keep each folder's file count and size so that Processar
// can rebuild the records without reading the disk again.
constexpr int kFicheiros = Qt::UserRole;
constexpr int kTamanho = Qt::UserRole + 1;

}  // namespace

frmPastasSemCliente::frmPastasSemCliente(Interacao* interacao, QWidget* pai)
    : QWidget(pai), interacaoDada_(interacao), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmPastasSemCliente"));
  setWindowTitle(QStringLiteral("Pastas sem Cliente"));

  list1_ = new QListWidget(this);
  list1_->setObjectName(QStringLiteral("List1"));
  // In MultiSelection mode a click toggles one item and leaves the others as they are, so folders
  // can be picked or dropped one at a time.
  list1_->setSelectionMode(QAbstractItemView::MultiSelection);
  // The folders that must stay, each with its reason: shown, never selectable.
  auto* label1 = new QLabel(QStringLiteral("Pastas que têm de ficar:"), this);
  label1->setObjectName(QStringLiteral("Label1"));
  list2_ = new QListWidget(this);
  list2_->setObjectName(QStringLiteral("List2"));
  list2_->setSelectionMode(QAbstractItemView::NoSelection);
  label1->setBuddy(list2_);

  // Builds a button owned by this window, names it so it can be found by name, and connects its
  // clicked signal to the given member.
  auto botao = [this](const char* nome, const char* legenda, void (frmPastasSemCliente::*accao)()) {
    auto* b = new QPushButton(QString::fromUtf8(legenda), this);
    b->setObjectName(QString::fromLatin1(nome));
    connect(b, &QPushButton::clicked, this, accao);
    return b;
  };
  auto* botoes = new QVBoxLayout;
  botoes->addWidget(botao("Command2", "Processar", &frmPastasSemCliente::Processar));
  botoes->addWidget(botao("Command3", "Sel. Todos", &frmPastasSemCliente::Command3_Click));
  botoes->addWidget(botao("Command4", "Remover Sel.", &frmPastasSemCliente::Command4_Click));
  botoes->addWidget(botao("Command5", "Inverter Sel.", &frmPastasSemCliente::Command5_Click));
  // The stretch pushes Sair to the bottom, away from the buttons that act on the list.
  botoes->addStretch();
  botoes->addWidget(botao("Command1", "Sair", &frmPastasSemCliente::Command1_Click));

  auto* listas = new QVBoxLayout;
  // Stretch factors 3 and 1 give List1 three quarters of the spare height and List2 one quarter.
  listas->addWidget(list1_, 3);
  listas->addWidget(label1);
  listas->addWidget(list2_, 1);
  auto* disposicao = new QHBoxLayout(this);
  disposicao->addLayout(listas, 1);
  disposicao->addLayout(botoes);
  ui::AjustarFormulario(this);
}

frmPastasSemCliente::~frmPastasSemCliente() = default;

void frmPastasSemCliente::Init() { Init(LigacaoBD()); }

void frmPastasSemCliente::Init(const clsLigacaoBD& definicoes) {
  // The settings are copied first because Raiz and the worker in Processar both read them later.
  // The connection is opened before listing because ListarPastasSemCliente reads from it.
  definicoes_ = definicoes;
  ligacao_ = AbrirLigacao(definicoes_);
  ListarPastas();
}

QString frmPastasSemCliente::Raiz() const {
  return SistemaFicheiros::RaizDocumentos(definicoes_.CaminhoCentral());
}

void frmPastasSemCliente::ListarPastas() {
  // Both lists are cleared so that a repeat listing after Processar shows no duplicates. The
  // range-for calls ListarPastasSemCliente before its body runs, so an ErroTabrivo from that call
  // leaves both lists empty.
  list1_->clear();
  list2_->clear();
  try {
    SistemaFicheiros fs;
    for (const PastaSemCliente& p : ListarPastasSemCliente(ligacao_, fs, Raiz())) {
      if (p.Protegida()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 — %2").arg(p.nome, p.motivo), list2_);
        // The displayed text joins the name and the reason, so the bare name is stored separately.
        // Sharing the role number with kFicheiros does no harm because this item is in List2.
        item->setData(Qt::UserRole, p.nome);
        item->setToolTip(p.motivo);
        continue;
      }
      auto* item = new QListWidgetItem(p.nome, list1_);
      item->setData(kFicheiros, p.ficheiros);
      item->setData(kTamanho, p.tamanho);
      item->setToolTip(QStringLiteral("%1 ficheiro(s), %2").arg(p.ficheiros).arg(FormatarTamanho(p.tamanho)));
      // Every deletable folder starts selected, so pressing Processar without changes offers to
      // delete all of them.
      item->setSelected(true);
    }
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(ui::ExplicarErro(e));
  }
}

void frmPastasSemCliente::Processar() {
  std::vector<PastaSemCliente> pastas;
  QStringList nomes;
  for (int i = 0; i < list1_->count(); ++i) {
    const QListWidgetItem* item = list1_->item(i);
    if (!item->isSelected()) continue;
    // The reason is left empty because only unprotected folders reach this point.
    pastas.push_back(
        {item->text(), item->data(kFicheiros).toLongLong(), item->data(kTamanho).toLongLong(), QString()});
    nomes << item->text();
  }
  if (pastas.empty()) {
    // Tells an empty list apart from a list where nothing is selected, so the message points to
    // the right action.
    interacao_->Mensagem(list1_->count() == 0 ? QStringLiteral("Não há pastas sem cliente para apagar.")
                                              : QStringLiteral("Seleccione na lista as pastas a apagar."));
    return;
  }
  // Any answer other than Sim leaves without changing anything.
  if (interacao_->Perguntar(PerguntaApagar(pastas), Botoes::SimNao) != Resposta::Sim) return;

  // The progress run can process events while it works, so this window may be closed and deleted
  // before Executar returns. A null janela then means nothing of this object may be touched.
  QPointer<frmPastasSemCliente> janela(this);
  // The root and the names are captured by value, so the worker never reads this window's members.
  const QString raiz = Raiz();
  QString erro;
  // The worker's own connection: the rules are read again before the folders go.
  const bool ok = ExecutorComProgresso::Executar(
      this, {windowTitle(), definicoes_, interacaoDada_, false},
      [raiz, nomes](Ligacao& ligacao, Interacao& interacao) {
        SistemaFicheiros fs;
        ApagarPastas(ligacao, fs, interacao, raiz, nomes);
      },
      &erro);
  if (!janela) return;
  if (!ok) interacao_->Mensagem(erro);
  // The list is read again even after an error, so it shows the folders that are still there.
  ListarPastas();
}

void frmPastasSemCliente::Command3_Click() { list1_->selectAll(); }

void frmPastasSemCliente::Command4_Click() { list1_->clearSelection(); }

void frmPastasSemCliente::Command5_Click() {
  // Flips each item on its own: selected items become unselected and the rest become selected.
  for (int i = 0; i < list1_->count(); ++i) list1_->item(i)->setSelected(!list1_->item(i)->isSelected());
}

void frmPastasSemCliente::Command1_Click() {
  // Inside the frame the window lives in a sub-window: that is what goes.
  QWidget* alvo = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
  // With WA_DeleteOnClose, close destroys the target instead of hiding it. When the target is the
  // sub-window, this form is destroyed along with it.
  alvo->setAttribute(Qt::WA_DeleteOnClose);
  alvo->close();
}

}  // namespace tabrivo
