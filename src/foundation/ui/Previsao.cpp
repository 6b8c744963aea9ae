/*
 * Builds the confirmation shown before a bulk run, either as plain text or as a tabbed dialog.
 * Both forms drop tables with zero rows through LinhasQueMudam, and both cut long lists:
 * TextoPrevisao at maxPorLista, the dialog at kMaxNoDialogo. PerguntarPrevisao uses the dialog
 * only for InteracaoJanela; any other Interacao gets the text and answers through its own
 * Perguntar.
 */
#include "foundation/ui/Previsao.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/ui/InteracaoJanela.h"

namespace tabrivo::ui {

namespace {

// A list of a whole installation can hold hundreds of thousands of entries: the dialog shows
// the first ones and says how many more there are.
constexpr int kMaxNoDialogo = 5000;

// The line that stands in for the entries left out, counting how many there are.
QString Mais(qsizetype n) { return QStringLiteral("… e mais %1").arg(n); }

void AcrescentarLista(QString& texto, const QString& titulo, const QStringList& lista, int max) {
  if (lista.isEmpty()) return;
  // The header shows the full count, not the number shown. With 25 entries and max 20, it reads
  // "(25)", then lists 20 entries and "… e mais 5".
  texto += QStringLiteral("\n\n") + titulo + QStringLiteral(" (%1):").arg(lista.size());
  for (qsizetype i = 0; i < lista.size() && i < max; ++i) texto += QStringLiteral("\n  ") + lista[i];
  if (lista.size() > max) texto += QStringLiteral("\n  ") + Mais(lista.size() - max);
}

// Tables where nothing changes are left out.
std::vector<std::pair<QString, qint64>> LinhasQueMudam(const Previsao& previsao) {
  std::vector<std::pair<QString, qint64>> r;
  for (const auto& l : previsao.linhas)
    if (l.second != 0) r.push_back(l);
  return r;
}

QListWidget* Lista(const QStringList& linhas, const char* nome) {
  auto* lista = new QListWidget;
  lista->setObjectName(QString::fromLatin1(nome));
  lista->setUniformItemSizes(true);
  // With 12000 lines the widget holds 5000 entries and one more that says "… e mais 7000".
  lista->addItems(linhas.mid(0, kMaxNoDialogo));
  if (linhas.size() > kMaxNoDialogo) lista->addItem(Mais(linhas.size() - kMaxNoDialogo));
  return lista;
}

}  // namespace

// The summary comes first, then rows per table, then codes, then folders, then each warning in its
// own paragraph. Any empty part adds nothing.
QString TextoPrevisao(const Previsao& previsao, int maxPorLista) {
  QString texto = previsao.resumo;
  const auto linhas = LinhasQueMudam(previsao);
  if (!linhas.empty()) {
    texto += QStringLiteral("\n\nLinhas a mudar por tabela:");
    for (const auto& [tabela, n] : linhas) texto += QStringLiteral("\n  %1: %2").arg(tabela).arg(n);
  }
  AcrescentarLista(texto, QStringLiteral("Códigos a mudar"), previsao.codigos, maxPorLista);
  AcrescentarLista(texto, QStringLiteral("Pastas a mudar"), previsao.pastas, maxPorLista);
  for (const QString& aviso : previsao.avisos) texto += QStringLiteral("\n\n") + aviso;
  return texto;
}

Resposta PerguntarPrevisao(Interacao& interacao, QWidget* janela, const QString& titulo,
                           const Previsao& previsao, const QString& pergunta) {
  // Only an InteracaoJanela, or a class derived from it, gets the dialog. Tests and workers get
  // the same content as one question with Sim/Não.
  if (!dynamic_cast<InteracaoJanela*>(&interacao))
    return interacao.Perguntar(TextoPrevisao(previsao) + QStringLiteral("\n\n") + pergunta, Botoes::SimNao,
                               titulo);

  QDialog dialogo(janela);
  dialogo.setObjectName(QStringLiteral("dlgPrevisao"));
  dialogo.setWindowTitle(titulo);
  auto* coluna = new QVBoxLayout(&dialogo);
  auto* resumo = new QLabel(previsao.resumo, &dialogo);
  resumo->setObjectName(QStringLiteral("lblResumo"));
  resumo->setTextFormat(Qt::PlainText);
  resumo->setWordWrap(true);
  coluna->addWidget(resumo);

  // Tabs are added only for non-empty parts, so a preview with no rows, codes or folders gets no
  // tabs.
  auto* separadores = new QTabWidget(&dialogo);
  separadores->setObjectName(QStringLiteral("tabPrevisao"));
  const auto linhas = LinhasQueMudam(previsao);
  if (!linhas.empty()) {
    auto* tabelas = new QTreeWidget;
    tabelas->setObjectName(QStringLiteral("tvLinhas"));
    tabelas->setRootIsDecorated(false);
    tabelas->setHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Linhas")});
    for (const auto& [tabela, n] : linhas) {
      auto* item = new QTreeWidgetItem(tabelas, {tabela, QString::number(n)});
      item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    tabelas->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tabelas->header()->setStretchLastSection(false);
    tabelas->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    separadores->addTab(tabelas, QStringLiteral("Linhas por tabela (%1)").arg(linhas.size()));
  }
  if (!previsao.codigos.isEmpty())
    separadores->addTab(Lista(previsao.codigos, "lstCodigos"),
                        QStringLiteral("Códigos (%1)").arg(previsao.codigos.size()));
  if (!previsao.pastas.isEmpty())
    separadores->addTab(Lista(previsao.pastas, "lstPastas"),
                        QStringLiteral("Pastas (%1)").arg(previsao.pastas.size()));
  // With no tabs, the empty tab widget is deleted rather than left as a blank child of the dialog.
  const bool comListas = separadores->count() > 0;
  if (comListas)
    coluna->addWidget(separadores, 1);
  else
    delete separadores;

  for (const QString& aviso : previsao.avisos) {
    auto* l = new QLabel(aviso, &dialogo);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    coluna->addWidget(l);
  }
  auto* questao = new QLabel(pergunta, &dialogo);
  questao->setObjectName(QStringLiteral("lblPergunta"));
  questao->setWordWrap(true);
  coluna->addWidget(questao);

  auto* botoes = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialogo);
  // No is the default button, so pressing Enter declines the run.
  botoes->button(QDialogButtonBox::No)->setDefault(true);
  QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
  QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
  coluna->addWidget(botoes);
  // With lists, the dialog gets a fixed 640 by 480 so the tabs have room. Otherwise it is as tall
  // as its labels need.
  dialogo.resize(640, comListas ? 480 : dialogo.sizeHint().height());
  // Only Yes accepts. No, Escape or closing the window all give Nao.
  return dialogo.exec() == QDialog::Accepted ? Resposta::Sim : Resposta::Nao;
}

}  // namespace tabrivo::ui
