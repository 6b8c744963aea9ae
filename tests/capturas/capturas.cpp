// Opens every window of the console on the installation of TABRIVO_PASTA (the demo's) and
// saves a picture of each, in a typical state, into a folder: the whole console at a glance.
//
//   tabrivo_capturas PASTA
//
// Modal windows, questions and messages are photographed as they appear and then closed
// (questions answered "Não", so nothing changes); the frame is 1280x800.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "foundation/ErroTabrivo.h"
#include "foundation/TraducoesQt.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "foundation/modIni.h"
#include "query/frmQuery.h"
#include "shell/frmLogin.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"

namespace {

using namespace tabrivo;

QString g_pasta;
int g_numero = 0;

void Esperar(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString NomeFicheiro(const QString& nome) {
  QString limpo;
  for (QChar c : nome) limpo += c.isLetterOrNumber() ? c : QLatin1Char('_');
  return QStringLiteral("%1/%2-%3.png").arg(g_pasta).arg(++g_numero, 2, 10, QLatin1Char('0')).arg(limpo);
}

void Fotografar(QWidget* w, const QString& nome) {
  if (!w) return;
  QApplication::processEvents();
  const QString ficheiro = NomeFicheiro(nome);
  if (!w->grab().save(ficheiro)) std::fprintf(stderr, "capturas: could not write %s\n", qPrintable(ficheiro));
  std::printf("%s\n", qPrintable(ficheiro));
}

template <class T>
T* Filho(QWidget* w, const char* nome) {
  return w ? w->findChild<T*>(QString::fromLatin1(nome)) : nullptr;
}

void Clicar(QWidget* w, const char* nome) {
  if (auto* b = Filho<QAbstractButton>(w, nome)) b->click();
}

// What is done with a modal window before it is photographed and closed, by objectName.
QHash<QString, std::function<void(QWidget*)>> g_preparar;
QSet<QWidget*> g_vistas;
bool g_aPreparar = false;

void Fechar(QWidget* w) {
  if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
    if (QAbstractButton* nao = caixa->button(QMessageBox::No))
      nao->click();
    else
      caixa->done(QMessageBox::Ok);
  } else if (auto* dialogo = qobject_cast<QDialog*>(w)) {
    dialogo->reject();
  } else {
    w->close();
  }
}

// Looks every little while for a new modal window; progress dialogs are left alone.
void VigiarModais() {
  auto* vigia = new QTimer(qApp);
  vigia->setInterval(150);
  QObject::connect(vigia, &QTimer::timeout, [] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || g_vistas.contains(w) || w->objectName() == QLatin1String("dlgProgresso")) return;
    g_vistas.insert(w);
    QPointer<QWidget> alvo(w);
    // A window of its own timer: the preparation may open further modal windows.
    QTimer::singleShot(250, [alvo] {
      if (!alvo) return;
      const QString nome = alvo->objectName().isEmpty() ? alvo->windowTitle() : alvo->objectName();
      Fotografar(alvo, nome.isEmpty() ? QStringLiteral("mensagem") : nome);
      if (auto p = g_preparar.constFind(alvo->objectName()); p != g_preparar.cend()) (*p)(alvo);
      if (alvo && alvo->isVisible()) Fechar(alvo);
    });
  });
  vigia->start();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CarregarTraducoesQt();
  if (argc < 2) {
    std::fprintf(stderr, "usage: tabrivo_capturas PASTA\n");
    return 2;
  }
  g_pasta = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_pasta);

  try {
    FicheiroIni = CaminhoFicheiroIni();
    VerificarFicheiroIni(FicheiroIni);
    LigacaoBD().ReadFromINI();
  } catch (const ErroTabrivo& e) {
    std::fprintf(stderr, "capturas: %s\n", qPrintable(e.Descricao()));
    return 1;
  }
  VigiarModais();

  {
    frmLogin login;
    login.findChild<QLineEdit*>(QStringLiteral("txtUserName"))->setText(QStringLiteral("admin"));
    login.show();
    Esperar(200);
    Fotografar(&login, QStringLiteral("frmLogin"));
  }

  frmPrincipal principal({QStringLiteral("teste")});
  RegistarJanelasConsola(principal);
  principal.resize(1280, 800);
  principal.show();
  Esperar(300);
  Fotografar(&principal, QStringLiteral("frmPrincipal"));
  auto* mdi = principal.findChild<QMdiArea*>(QStringLiteral("mdiJanelas"));
  auto* janelas = principal.findChild<QMenu*>(QStringLiteral("mnuJanelas"));
  auto menu = [&](const char* nome, const QString& foto) {
    auto* m = principal.findChild<QMenu*>(QString::fromLatin1(nome));
    m->popup(principal.mapToGlobal(QPoint(10, principal.menuBar()->height())));
    Esperar(200);
    Fotografar(m, foto);
    m->hide();
  };
  menu("mnuFicheiro", QStringLiteral("menu_Ficheiro"));
  menu("mnuUtilitarios", QStringLiteral("menu_Utilitarios"));
  menu("mnuJanelas", QStringLiteral("menu_Janelas_vazio"));

  // The connection dialog: as it opens, then a test against a port where nothing answers.
  g_preparar.insert(QStringLiteral("frmLoginBD"), [](QWidget* w) {
    Filho<QLineEdit>(w, "txtPorta")->setText(QStringLiteral("1"));
    Clicar(w, "Command3");
  });
  // The merge, the compaction: a choice, then the preview (answered "Não").
  g_preparar.insert(QStringLiteral("frmJuntarProcessos"), [](QWidget* w) {
    Filho<QComboBox>(w, "Combo1")->setCurrentIndex(1);
    Filho<QComboBox>(w, "Combo2")->setCurrentIndex(2);
    Esperar(300);
    Fotografar(w, QStringLiteral("frmJuntarProcessos_escolhidos"));
    Clicar(w, "Command2");
  });
  g_preparar.insert(QStringLiteral("frmCompactarClientes"), [](QWidget* w) { Clicar(w, "Command2"); });

  for (const char* ferramenta : {"MudarPassword", "LigacaoBD", "CriarUtilizador", "ReporCopia", "EfectuarCopia",
                                 "JuntaProcessos", "CompactarClientes", "Teste"})
    principal.DespacharFerramenta(QString::fromLatin1(ferramenta));

  // The windows that live in the frame.
  principal.DespacharFerramenta(QStringLiteral("QueryBD"));
  Esperar(500);
  if (auto* query = qobject_cast<frmQuery*>(mdi->activeSubWindow() ? mdi->activeSubWindow()->widget() : nullptr)) {
    Filho<QPlainTextEdit>(query, "txtQuery")->setPlainText(QStringLiteral("select * from clientes"));
    query->ExecutarQuery();
    for (int i = 0; i < 50 && query->EmCurso(); ++i) Esperar(100);
  }
  Esperar(300);
  Fotografar(&principal, QStringLiteral("frmQuery"));
  principal.DespacharFerramenta(QStringLiteral("QueryBD"));
  Esperar(500);
  if (auto* query = qobject_cast<frmQuery*>(mdi->activeSubWindow() ? mdi->activeSubWindow()->widget() : nullptr)) {
    Filho<QPlainTextEdit>(query, "txtQuery")->setPlainText(QStringLiteral("selec * from clientes"));
    query->ExecutarQuery();
    for (int i = 0; i < 50 && query->EmCurso(); ++i) Esperar(100);
  }
  Esperar(300);
  Fotografar(&principal, QStringLiteral("frmQuery_erro_SQL"));

  principal.DespacharFerramenta(QStringLiteral("PastasSemCliente"));
  Esperar(800);
  Fotografar(&principal, QStringLiteral("frmPastasSemCliente"));

  principal.DespacharFerramenta(QStringLiteral("MudarNumeracao"));
  Esperar(300);
  QMdiSubWindow* numeracao = mdi->activeSubWindow();
  Fotografar(&principal, QStringLiteral("frmMudarNumeracao"));
  if (numeracao) {
    Filho<QLineEdit>(numeracao, "txtNDCodCliente")->setText(QStringLiteral("6"));
    Filho<QLineEdit>(numeracao, "txtNDCodProcesso")->setText(QStringLiteral("4"));
    Clicar(numeracao, "Command2");
    Esperar(500);
    numeracao->showMaximized();
    Esperar(300);
    Fotografar(&principal, QStringLiteral("frmMudarNumeracao_maximizada"));
  }

  // The split, the imports and the health check (those in the frame photographed with it).
  for (const char* ferramenta : {"Separar", "IMPORTARPROCESSOS", "VerificarInstalacao", "ImportacaoPrimavera"}) {
    principal.DespacharFerramenta(QString::fromLatin1(ferramenta));
    Esperar(800);
    Fotografar(&principal, QStringLiteral("frame_") + QString::fromLatin1(ferramenta));
  }

  // The merge from another database: an origin chosen, two of its managers, the folders.
  principal.DespacharFerramenta(QStringLiteral("JuntarClientes"));
  Esperar(500);
  if (QMdiSubWindow* juntar = mdi->activeSubWindow()) {
    if (auto* origem = Filho<QComboBox>(juntar, "cbOrigem")) origem->setCurrentText(LigacaoBD().Basedados());
    if (auto* lista = Filho<QListWidget>(juntar, "lstResponsaveis"))
      for (int i = 0; i < lista->count() && i < 2; ++i) lista->item(i)->setSelected(true);
    Filho<QLineEdit>(juntar, "txtPastaDocumentos")
        ->setText(QStringLiteral("/srv/outra-empresa/documentos/pendentes"));
    Filho<QLineEdit>(juntar, "txtPastaTemporaria")->setText(QStringLiteral("/tmp/juncao"));
    Esperar(300);
    Fotografar(&principal, QStringLiteral("frmJuntarClientes"));
    // At the size it opens with, outside a maximized frame.
    juntar->showNormal();
    Esperar(300);
    Fotografar(juntar, QStringLiteral("frmJuntarClientes_janela"));
  }

  menu("mnuJanelas", QStringLiteral("menu_Janelas"));
  janelas->actions().value(0)->trigger();
  Esperar(300);
  Fotografar(&principal, QStringLiteral("Janelas_primeira_escolhida"));

  principal.close();
  return 0;
}
