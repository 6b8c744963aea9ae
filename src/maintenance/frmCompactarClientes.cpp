#include "maintenance/frmCompactarClientes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/PreencherWidgets.h"
#include "maintenance/CompactarClientes.h"

namespace tabrivo {

namespace {

const QString kCampoOmissao = QStringLiteral("campo6");

// The worker's Interacao, whose progress lines are also added to the window's list. A run
// over a whole installation writes hundreds of thousands of lines: they reach the list in
// batches, one hand-over to the GUI thread at a time.
class InteracaoComLista : public Interacao {
 public:
  InteracaoComLista(Interacao& base, QPointer<QListWidget> lista)
      : base_(base), pendentes_(std::make_shared<Pendentes>()) {
    pendentes_->lista = std::move(lista);
  }

  void Mensagem(const QString& texto, const QString& titulo, Icone icone) override {
    base_.Mensagem(texto, titulo, icone);
  }
  Resposta Perguntar(const QString& texto, Botoes botoes, const QString& titulo) override {
    return base_.Perguntar(texto, botoes, titulo);
  }
  void Progresso(const QString& linha, qint64 feito, qint64 total) override {
    bool entregar = false;
    {
      QMutexLocker trinco(&pendentes_->mutex);
      entregar = pendentes_->linhas.isEmpty();
      pendentes_->linhas << linha;
    }
    // The list is touched on the GUI thread only, and only while it exists.
    if (entregar)
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [pendentes = pendentes_] {
            QStringList linhas;
            {
              QMutexLocker trinco(&pendentes->mutex);
              linhas.swap(pendentes->linhas);
            }
            if (!pendentes->lista) return;
            pendentes->lista->addItems(linhas);
            pendentes->lista->scrollToBottom();
          },
          Qt::QueuedConnection);
    base_.Progresso(linha, feito, total);
  }
  bool Cancelado() override { return base_.Cancelado(); }

 private:
  struct Pendentes {
    QMutex mutex;
    QStringList linhas;
    QPointer<QListWidget> lista;
  };
  Interacao& base_;
  std::shared_ptr<Pendentes> pendentes_;
};

}  // namespace

frmCompactarClientes::frmCompactarClientes(Interacao* interacao, QWidget* pai)
    : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmCompactarClientes"));
  setWindowTitle(QStringLiteral("Compactação de Clientes e Processos"));

  auto* grelha = new QGridLayout(this);
  auto* label1 =
      new QLabel(QStringLiteral("Este utilitário efectua a compactação dos processos e clientes."), this);
  label1->setObjectName(QStringLiteral("Label1"));
  label1->setWordWrap(true);
  grelha->addWidget(label1, 0, 0, 1, 2);

  auto linha = [&](int n, const char* nomeEtiqueta, const char* legenda, QWidget* controlo) {
    auto* etiqueta = new QLabel(QString::fromUtf8(legenda), this);
    etiqueta->setObjectName(QString::fromLatin1(nomeEtiqueta));
    etiqueta->setBuddy(controlo);
    grelha->addWidget(etiqueta, n, 0);
    grelha->addWidget(controlo, n, 1);
  };
  cbCampoCliente_ = new QComboBox(this);
  cbCampoCliente_->setObjectName(QStringLiteral("cbCampoCliente"));
  cbCampoProcesso_ = new QComboBox(this);
  cbCampoProcesso_->setObjectName(QStringLiteral("cbCampoProcesso"));
  linha(1, "Label2", "Campo da tabela de clientes onde vai guardar o código antigo:", cbCampoCliente_);
  linha(2, "Label3", "Campo da tabela de processos onde vai guardar o código antigo:", cbCampoProcesso_);

  cbJuntaClientes_ = new QComboBox(this);
  cbJuntaClientes_->setObjectName(QStringLiteral("cbJuntaClientes"));
  // The entries follow the order of JuntarDuplicados.
  cbJuntaClientes_->addItems({QStringLiteral("Não Junta Clientes com o mesmo Nome"),
                              QStringLiteral("Junta clientes com o mesmo nome na primeira ficha"),
                              QStringLiteral("Junta clientes com o mesmo nome na última ficha")});
  cbJuntaClientes_->setCurrentIndex(0);
  grelha->addWidget(cbJuntaClientes_, 3, 0, 1, 2);

  chkPastas_ = new QCheckBox(QStringLiteral("Move pastas"), this);
  chkPastas_->setObjectName(QStringLiteral("chkPastas"));
  grelha->addWidget(chkPastas_, 4, 0, 1, 2);

  list1_ = new QListWidget(this);
  list1_->setObjectName(QStringLiteral("List1"));
  grelha->addWidget(list1_, 5, 0, 1, 2);

  auto botao = [this](const char* nome, const char* texto) {
    auto* b = new QPushButton(QString::fromUtf8(texto), this);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* command3 = botao("Command3", "Abrir");  // kept for its place; it does nothing
  QPushButton* command2 = botao("Command2", "Confirmar");
  QPushButton* command1 = botao("Command1", "Sair");
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(command3);
  botoes->addStretch();
  botoes->addWidget(command2);
  botoes->addWidget(command1);
  grelha->addLayout(botoes, 6, 0, 1, 2);

  connect(command2, &QPushButton::clicked, this, &frmCompactarClientes::Command2_Click);
  connect(command1, &QPushButton::clicked, this, &QDialog::reject);
}

frmCompactarClientes::~frmCompactarClientes() = default;

void frmCompactarClientes::Init() {
  ligacao_ = AbrirLigacao(LigacaoBD());
  PreencherComboCampos(ligacao_, *cbCampoCliente_, QStringLiteral("clientes"), kCampoOmissao);
  PreencherComboCampos(ligacao_, *cbCampoProcesso_, QStringLiteral("processos"), kCampoOmissao);
}

void frmCompactarClientes::Command2_Click() {
  const clsLigacaoBD definicoes = LigacaoBD();
  compactar::ParametrosCompactar p;
  p.juntar = static_cast<compactar::JuntarDuplicados>(qMax(0, cbJuntaClientes_->currentIndex()));
  p.moverPastas = chkPastas_->isChecked();
  if (cbCampoCliente_->currentIndex() > 0) p.campoClientes = cbCampoCliente_->currentText();
  if (cbCampoProcesso_->currentIndex() > 0) p.campoProcessos = cbCampoProcesso_->currentText();
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(definicoes.CaminhoCentral());
  // The backup goes to the application folder with the installation's own settings; the
  // parameters keep a pointer to them, so the job holds its own copy.
  auto copia = std::make_shared<clsLigacaoBD>(definicoes);

  QPointer<frmCompactarClientes> janela(this);
  auto resultado = std::make_shared<compactar::ResultadoCompactar>();
  Trabalho trabalho = [p, copia, resultado, lista = QPointer<QListWidget>(list1_)](
                          Ligacao& ligacao, Interacao& interacao) mutable {
    p.copia = copia.get();
    SistemaFicheiros fs;
    InteracaoComLista comLista(interacao, lista);
    *resultado = compactar::CompactarClientes(ligacao, fs, comLista, p);
  };
  const bool ok =
      ExecutorComProgresso::Executar(this, {windowTitle(), definicoes, interacao_.get(), true}, trabalho);
  if (!janela || !ok) return;  // an error has been shown with its description
  if (resultado->cancelado)
    interacao_->Mensagem(
        QStringLiteral("Processamento interrompido. Volte a confirmar para continuar a compactação."));
  else if (resultado->desistiu)
    interacao_->Mensagem(QStringLiteral("Compactação não iniciada."));
  else
    interacao_->Mensagem(QStringLiteral("Processamento terminado."));
}

}  // namespace tabrivo
