#include "maintenance/frmJuntarProcessos.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "maintenance/JuntarProcessos.h"

namespace tabrivo {

namespace {

// The worker's Interacao, whose progress lines also reach the window's progress label.
class InteracaoComEtiqueta : public Interacao {
 public:
  InteracaoComEtiqueta(Interacao& base, QPointer<QLabel> etiqueta)
      : base_(base), etiqueta_(std::move(etiqueta)) {}

  void Mensagem(const QString& texto, const QString& titulo, Icone icone) override {
    base_.Mensagem(texto, titulo, icone);
  }
  Resposta Perguntar(const QString& texto, Botoes botoes, const QString& titulo) override {
    return base_.Perguntar(texto, botoes, titulo);
  }
  void Progresso(const QString& linha, qint64 feito, qint64 total) override {
    // The label is touched on the GUI thread only, and only while it exists.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [etiqueta = etiqueta_, linha] {
          if (etiqueta) etiqueta->setText(linha);
        },
        Qt::QueuedConnection);
    base_.Progresso(linha, feito, total);
  }
  bool Cancelado() override { return base_.Cancelado(); }

 private:
  Interacao& base_;
  QPointer<QLabel> etiqueta_;
};

}  // namespace

frmJuntarProcessos::frmJuntarProcessos(Interacao* interacao, QWidget* pai)
    : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmJuntarProcessos"));
  setWindowTitle(QStringLiteral("Juntar Processos"));

  auto etiqueta = [this](const char* nome, const char* texto) {
    auto* l = new QLabel(QString::fromUtf8(texto), this);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
  };
  auto caixa = [this](const char* nome) {
    auto* c = new QLineEdit(this);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
  };
  auto combo = [this](const char* nome) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(nome));
    c->setMinimumContentsLength(30);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
  };

  auto* grelha = new QGridLayout(this);
  QLabel* label1 = etiqueta(
      "Label1",
      "Este utilitário permite mover processos em bloco de um cliente para outro, incluindo documentos.");
  label1->setWordWrap(true);
  grelha->addWidget(label1, 0, 0, 1, 3);

  QLabel* label2 = etiqueta("Label2", "Cliente Origem:");
  cod1_ = caixa("cod1");
  cod1_->setMaximumWidth(90);
  combo1_ = combo("Combo1");
  label2->setBuddy(cod1_);
  grelha->addWidget(label2, 1, 0);
  grelha->addWidget(cod1_, 1, 1);
  grelha->addWidget(combo1_, 1, 2);
  label5_ = etiqueta("Label5", "");
  grelha->addWidget(label5_, 2, 1, 1, 2);

  QLabel* label3 = etiqueta("Label3", "Cliente Destino:");
  cod2_ = caixa("cod2");
  cod2_->setMaximumWidth(90);
  combo2_ = combo("Combo2");
  label3->setBuddy(cod2_);
  grelha->addWidget(label3, 3, 0);
  grelha->addWidget(cod2_, 3, 1);
  grelha->addWidget(combo2_, 3, 2);
  label6_ = etiqueta("Label6", "");
  grelha->addWidget(label6_, 4, 1, 1, 2);

  auto* filtros = new QGridLayout;
  const std::tuple<const char*, const char*, const char*, QLineEdit**> campos[] = {
      {"Label7", "Proc.Inicial (ex.:0001)", "txtProcessoI", &txtProcessoI_},
      {"Label8", "Proc.Final (ex.:0023Z)", "txtProcessoF", &txtProcessoF_},
      {"Label9", "Máscara (Ex.:%.10%)", "txtMascara", &txtMascara_},
  };
  int coluna = 0;
  for (const auto& [nomeEtiqueta, texto, nomeCaixa, destino] : campos) {
    QLabel* l = etiqueta(nomeEtiqueta, texto);
    *destino = caixa(nomeCaixa);
    l->setBuddy(*destino);
    filtros->addWidget(l, 0, coluna);
    filtros->addWidget(*destino, 1, coluna++);
  }
  grelha->addLayout(filtros, 5, 0, 1, 3);

  label4_ = etiqueta("Label4", "");
  label4_->setWordWrap(true);
  grelha->addWidget(label4_, 6, 0, 1, 3);

  auto* command2 = new QPushButton(QStringLiteral("Processar"), this);
  command2->setObjectName(QStringLiteral("Command2"));
  command2->setAutoDefault(false);
  auto* command1 = new QPushButton(QStringLiteral("Cancelar"), this);
  command1->setObjectName(QStringLiteral("Command1"));
  command1->setAutoDefault(false);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(command2);
  botoes->addWidget(command1);
  grelha->addLayout(botoes, 7, 0, 1, 3);

  connect(cod1_, &QLineEdit::textChanged, this, [this](const QString& t) { Seleccionar(combo1_, t); });
  connect(cod2_, &QLineEdit::textChanged, this, [this](const QString& t) { Seleccionar(combo2_, t); });
  connect(combo1_, &QComboBox::currentIndexChanged, this, &frmJuntarProcessos::ActContadores);
  connect(combo2_, &QComboBox::currentIndexChanged, this, &frmJuntarProcessos::ActContadores);
  for (QLineEdit* c : {txtProcessoI_, txtProcessoF_, txtMascara_})
    connect(c, &QLineEdit::editingFinished, this, &frmJuntarProcessos::ActContadores);
  connect(command2, &QPushButton::clicked, this, &frmJuntarProcessos::Command2_Click);
  connect(command1, &QPushButton::clicked, this, &QDialog::reject);
}

frmJuntarProcessos::~frmJuntarProcessos() = default;

void frmJuntarProcessos::Init() { Init(LigacaoBD()); }

void frmJuntarProcessos::Init(const clsLigacaoBD& definicoes) {
  definicoes_ = definicoes;
  ligacao_ = AbrirLigacao(definicoes);
  const auto clientes = juntar::ListarClientes(ligacao_);
  PreencherClientes(combo1_, clientes);
  PreencherClientes(combo2_, clientes);
  ActContadores();
}

void frmJuntarProcessos::PreencherClientes(QComboBox* combo,
                                           const std::vector<std::pair<QString, QString>>& clientes) {
  const QSignalBlocker bloqueio(combo);
  combo->clear();
  combo->addItem(QStringLiteral("<Escolher>"));
  for (const auto& [codigo, nome] : clientes) combo->addItem(codigo + QLatin1Char('-') + nome, codigo);
  combo->setCurrentIndex(0);
}

// The code kept with the entry, so that a code holding "-" is read whole; "<Escolher>"
// has none.
QString frmJuntarProcessos::CodigoCliente(const QComboBox* combo) {
  return combo->currentIndex() > 0 ? combo->currentData().toString() : QString();
}

void frmJuntarProcessos::Seleccionar(QComboBox* combo, const QString& texto) {
  int escolhido = -1;
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).trimmed().startsWith(texto)) escolhido = i;
  if (escolhido < 0) return;
  {
    const QSignalBlocker bloqueio(combo);
    combo->setCurrentIndex(escolhido);
  }
  ActContadores();
}

QString frmJuntarProcessos::Contadores(const QString& cliente, bool comSeleccao) {
  if (cliente.isEmpty()) return QString();
  const juntar::Condicao condicao =
      comSeleccao
          ? juntar::GetMascara(cliente, txtProcessoI_->text(), txtProcessoF_->text(), txtMascara_->text())
          : juntar::Condicao{};
  return juntar::TextoContadores(juntar::ContarProcessos(ligacao_, cliente, condicao));
}

void frmJuntarProcessos::ActContadores() {
  if (!ligacao_.aberta()) return;
  try {
    label5_->setText(Contadores(CodigoCliente(combo1_), true));
    label6_->setText(Contadores(CodigoCliente(combo2_), false));
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(e.Descricao());
  }
}

void frmJuntarProcessos::Command2_Click() {
  juntar::ParametrosJuntarProcessos p;
  try {
    const QString origem = CodigoCliente(combo1_), destino = CodigoCliente(combo2_);
    if (origem.isEmpty()) throw ErroTabrivo(QStringLiteral("Tem de escolher o cliente origem."));
    if (destino.isEmpty()) throw ErroTabrivo(QStringLiteral("Tem de escolher o cliente destino."));
    std::tie(p.origem, p.destino) = juntar::VerificarClientes(ligacao_, origem, destino);
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(e.Descricao());
    return;
  }
  p.inicial = txtProcessoI_->text();
  p.final = txtProcessoF_->text();
  p.mascara = txtMascara_->text();
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(definicoes_->CaminhoCentral());

  QPointer<frmJuntarProcessos> janela(this);
  const ExecutorComProgresso::Opcoes opcoes{windowTitle(), definicoes_, interacao_.get(), true};

  // What the run would do, read on the worker: the person answers knowing it.
  auto plano = std::make_shared<juntar::PlanoJuntarProcessos>();
  if (!ExecutorComProgresso::Executar(this, opcoes, [p, plano](Ligacao& ligacao, Interacao&) {
        SistemaFicheiros fs;
        *plano = juntar::Simular(ligacao, fs, p);
      }))
    return;
  if (!janela) return;
  if (interacao_->Perguntar(plano->Resumo() + QStringLiteral("\n\nConfirma a junção dos processos?"),
                            Botoes::SimNao) != Resposta::Sim) {
    interacao_->Mensagem(QStringLiteral("Operação cancelada."));
    return;
  }

  auto resultado = std::make_shared<juntar::ResultadoJuntarProcessos>();
  const bool ok = ExecutorComProgresso::Executar(
      this, opcoes,
      [p, resultado, etiqueta = QPointer<QLabel>(label4_)](Ligacao& ligacao, Interacao& interacao) {
        SistemaFicheiros fs;
        InteracaoComEtiqueta comEtiqueta(interacao, etiqueta);
        *resultado = juntar::Processar(ligacao, fs, comEtiqueta, p);
      });
  if (!janela) return;
  ActContadores();
  if (!ok) return;  // the error has been shown
  interacao_->Mensagem(resultado->cancelado ? QStringLiteral("Operação cancelada.")
                                            : QStringLiteral("Operação terminada com sucesso."));
}

}  // namespace tabrivo
