/*
 * Turns a database error into a Portuguese sentence for the person. FraseErroServidor tries, in
 * order, the numeric code it is given, a four-digit number printed in the text after "ERROR" or
 * "error", and the wording patterns of kPadroes; every route ends in FraseDoNumero's lookup in
 * kFrases. ExplicarErro puts the sentence above the server's own text, or returns the text alone
 * when no sentence is found.
 */
#include "foundation/ui/ExplicarErro.h"

#include <QRegularExpression>

namespace tabrivo::ui {

namespace {

// Replaces every "%L" in a sentence, so those sentences name the place where the connection is
// set.
const QString kLigacao = QStringLiteral("Ficheiro > Ligação à Base de Dados");

// One table entry: an error number and its UTF-8 sentence; several numbers share one sentence, as
// 1045 and 1698 do.
struct Frase {
  long numero;
  const char* texto;
};

// Numbers of the MariaDB/MySQL server (1xxx) and of its client library (2xxx).
const Frase kFrases[] = {
    {2002, "Não foi possível ligar ao servidor de base de dados. Verifique em \"%L\" o servidor e a porta, "
           "e se o servidor MariaDB/MySQL está a correr."},
    {2003, "Não foi possível ligar ao servidor de base de dados: o servidor não respondeu nessa porta. "
           "Verifique em \"%L\" o servidor e a porta, e se o servidor MariaDB/MySQL está a correr."},
    {2005, "O nome do servidor de base de dados não é conhecido nesta máquina. Verifique o servidor em \"%L\"."},
    {2006, "A ligação ao servidor de base de dados perdeu-se. Verifique se o servidor continua a correr "
           "e tente de novo."},
    {2013, "A ligação ao servidor de base de dados perdeu-se durante a operação. Verifique se o servidor "
           "continua a correr e tente de novo."},
    {1045, "O servidor de base de dados recusou o utilizador ou a password. Verifique o utilizador e a "
           "password em \"%L\"."},
    {1698, "O servidor de base de dados recusou o utilizador ou a password. Verifique o utilizador e a "
           "password em \"%L\"."},
    {1130, "O servidor de base de dados não aceita ligações desta máquina com este utilizador. Peça ao "
           "administrador do servidor acesso para esta máquina."},
    {1044, "O utilizador da ligação não tem acesso a essa base de dados. Verifique a base de dados e o "
           "utilizador em \"%L\", ou as permissões do utilizador no servidor."},
    {1049, "A base de dados indicada não existe no servidor. Verifique o nome da base de dados em \"%L\"."},
    {1007, "A base de dados já existe no servidor. Escolha outro nome, ou apague a base de dados existente "
           "antes de repor a cópia."},
    {1008, "A base de dados não existe no servidor, por isso não pode ser apagada."},
    {1040, "O servidor de base de dados tem ligações a mais abertas. Feche outras janelas ou programas "
           "ligados e tente de novo."},
    {1064, "O servidor não aceitou a instrução SQL: há um erro de escrita (sintaxe). Verifique a instrução "
           "perto do sítio que o servidor indica."},
    {1146, "Uma tabela que a operação usa não existe nesta base de dados. Verifique se a base de dados "
           "escolhida é uma base de dados do Tabrivo."},
    {1054, "Um campo que a operação usa não existe na tabela. Verifique se a base de dados escolhida é uma "
           "base de dados do Tabrivo, na versão esperada."},
    {1050, "Já existe uma tabela com esse nome na base de dados."},
    {1051, "A tabela indicada não existe na base de dados."},
    {1062, "A operação criaria um registo repetido (um código ou chave que já existe). Nada dessa "
           "instrução foi gravado."},
    {1142, "O utilizador da ligação não tem permissão para esta operação. Verifique as permissões do "
           "utilizador no servidor."},
    {1143, "O utilizador da ligação não tem permissão para esta operação. Verifique as permissões do "
           "utilizador no servidor."},
    {1227, "O utilizador da ligação não tem permissão para esta operação. Verifique as permissões do "
           "utilizador no servidor."},
    {1396, "O servidor não conseguiu criar ou alterar a conta indicada."},
    {1205, "Outro programa tem os mesmos registos bloqueados há demasiado tempo. Espere que termine e "
           "tente de novo."},
    {1213, "A operação chocou com outra que usava os mesmos registos e foi desfeita. Tente de novo."},
    {1406, "Um valor é comprido demais para o seu campo. Nada dessa instrução foi gravado."},
    {1366, "Um valor não serve para o tipo do seu campo. Nada dessa instrução foi gravado."},
    {1292, "Um valor não serve para o tipo do seu campo. Nada dessa instrução foi gravado."},
    {1451, "O registo é usado por outros registos e não pode ser apagado ou mudado."},
    {1452, "O registo indica outro registo que não existe."},
    {1153, "A instrução ou o registo é maior do que o servidor aceita (max_allowed_packet)."},
    {1317, "A instrução foi interrompida antes de terminar."},
    {1969, "A instrução foi interrompida por ultrapassar o tempo máximo do servidor."},
};

// Servers and clients word some errors without a number (an old client, a message relayed
// by another program): the wording tells them apart.
struct Padrao {
  // Matched against the text without regard to letter case.
  const char* expressao;
  // The number whose sentence is returned on a match; a number absent from kFrases would give an
  // empty sentence.
  long numero;
};

// The first matching pattern decides: "Access denied for user 'x'" matches the third entry and
// yields the sentence of 1045.
const Padrao kPadroes[] = {
    {"Can't connect to (local )?(MySQL |MariaDB )?server", 2003},
    {"Unknown (MySQL |MariaDB )?server host", 2005},
    {"Access denied for user", 1045},
    {"Unknown database", 1049},
    {"database exists", 1007},
    {"error in your SQL syntax", 1064},
    {"server has gone away", 2006},
    {"Lost connection to (MySQL |MariaDB )?server", 2013},
    {"Table '[^']*' doesn't exist", 1146},
    {"Unknown column", 1054},
    {"Duplicate entry", 1062},
    {"Too many connections", 1040},
};

// A linear search; a number not in kFrases gives an empty text, which callers read as no sentence.
QString FraseDoNumero(long numero) {
  for (const Frase& f : kFrases)
    if (f.numero == numero) return QString::fromUtf8(f.texto).replace(QStringLiteral("%L"), kLigacao);
  return {};
}

}  // namespace

QString FraseErroServidor(long numero, const QString& texto) {
  // When numero equals ErroPrograma the code lookup is skipped and only the text is searched.
  if (numero != ErroPrograma) {
    const QString frase = FraseDoNumero(numero);
    if (!frase.isEmpty()) return frase;
  }
  // "ERROR 1007 (HY000) at line 3: ..." (mariadb), "Got error: 1045: ..." (mariadb-dump).
  static const QRegularExpression numeroNoTexto(QStringLiteral("\\b(?:ERROR|[Ee]rror:?) (\\d{4})\\b"));
  const QRegularExpressionMatch m = numeroNoTexto.match(texto);
  if (m.hasMatch()) {
    // A number found in the text but absent from kFrases falls through to the wording patterns.
    const QString frase = FraseDoNumero(m.captured(1).toLong());
    if (!frase.isEmpty()) return frase;
  }
  for (const Padrao& p : kPadroes) {
    // Compiled on each call for each pattern tried; the case-insensitive option also matches
    // "ACCESS DENIED FOR USER".
    const QRegularExpression r(QString::fromUtf8(p.expressao), QRegularExpression::CaseInsensitiveOption);
    if (r.match(texto).hasMatch()) return FraseDoNumero(p.numero);
  }
  return {};
}

QString ExplicarErro(long numero, const QString& texto) {
  const QString frase = FraseErroServidor(numero, texto);
  // A text that already begins with the sentence is returned unchanged, so explaining an explained
  // message does not repeat the sentence.
  if (frase.isEmpty() || texto.startsWith(frase)) return texto;
  // Example: 1049 with "Unknown database 'x'\n" gives the 1049 sentence, a blank line, "Mensagem
  // do servidor:" and the text without its trailing line end.
  return frase + QStringLiteral("\n\nMensagem do servidor:\n") + texto.trimmed();
}

}  // namespace tabrivo::ui
