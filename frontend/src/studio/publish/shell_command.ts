// A publish template read the way a POSIX shell (sh or bash) reads it: its
// quotes, backslashes, comments and line continuations. The reader knows one
// simple command only: anything that could start another command or a
// substitution (`;`, `&`, `|`, a second line, parentheses, redirections and
// here-documents, backquotes, `$(…)`, `${…}`, `$[…]`) makes it give up, and so
// does a `$'…'` span with a backslash, which sh and bash end at different
// places.

export interface ShellWord {
  // The word as the shell passes it on, its quotes removed.
  value: string;
  // Where it is written in the text.
  start: number;
  end: number;
}

export interface SimpleCommand {
  words: ShellWord[];
  // Which characters of the text lie inside a '…' span, where the shell
  // gives no character a meaning but the closing apostrophe.
  singleQuoted: boolean[];
}

const OPERATORS = new Set([';', '&', '|', '<', '>', '(', ')', '`']);
// `$(`, `${` and `$[` open a substitution; outside double quotes `$"` opens
// bash's translated text, which may hold them.
const SUBSTITUTION_OPENERS = new Set(['(', '{', '[']);

// The double-quoted span opening before `from`: its value and the index of
// its closing quote, or null when it holds a substitution or never closes.
function readDoubleQuoted(text: string, from: number): { value: string; close: number } | null {
  let value = '';
  for (let at = from; at < text.length; at += 1) {
    const char = text[at];
    if (char === '"') return { value, close: at };
    if (char === '`') return null;
    if (char === '$' && SUBSTITUTION_OPENERS.has(text[at + 1])) return null;
    if (char === '\\' && at + 1 < text.length && '$`"\\\n'.includes(text[at + 1])) {
      at += 1;
      if (text[at] !== '\n') value += text[at];
      continue;
    }
    value += char;
  }
  return null;
}

class Reader {
  readonly words: ShellWord[] = [];
  readonly singleQuoted: boolean[];
  private word: { value: string; start: number } | null = null;
  private lineEnded = false;

  constructor(private readonly text: string) {
    this.singleQuoted = new Array<boolean>(text.length).fill(false);
  }

  read(): SimpleCommand | null {
    let at = 0;
    while (at < this.text.length) {
      const next = this.step(at);
      if (next === null) return null;
      at = next;
    }
    this.endWord(at);
    return { words: this.words, singleQuoted: this.singleQuoted };
  }

  // Reads what starts at `at`; answers where reading goes on, or null.
  private step(at: number): number | null {
    const { text } = this;
    const char = text[at];
    if (char === ' ' || char === '\t') {
      this.endWord(at);
      return at + 1;
    }
    if (char === '\n') {
      this.endWord(at);
      // A line that ends the command: only blank lines and comments follow.
      this.lineEnded = this.words.length > 0;
      return at + 1;
    }
    if (char === '#' && this.word === null) {
      const end = text.indexOf('\n', at);
      return end < 0 ? text.length : end;
    }
    if (this.lineEnded || OPERATORS.has(char)) return null;
    if (char === '\\') {
      if (text[at + 1] === '\n') return at + 2;
      if (at + 1 === text.length) return null;
      this.append(at, text[at + 1]);
      return at + 2;
    }
    if (char === "'") return this.singleQuotedSpan(at, at + 1);
    if (char === '"') {
      const span = readDoubleQuoted(text, at + 1);
      if (span === null) return null;
      this.append(at, span.value);
      return span.close + 1;
    }
    if (char === '$' && text[at + 1] === "'") return this.ansiSpan(at);
    if (char === '$' && (SUBSTITUTION_OPENERS.has(text[at + 1]) || text[at + 1] === '"')) return null;
    this.append(at, char);
    return at + 1;
  }

  private singleQuotedSpan(at: number, from: number): number | null {
    const close = this.text.indexOf("'", from);
    if (close < 0) return null;
    this.singleQuoted.fill(true, from, close);
    this.append(at, this.text.slice(from, close));
    return close + 1;
  }

  // Without a backslash, sh and bash both end a `$'…'` span at its next
  // apostrophe; what lies inside is no single-quoted span for a placeholder.
  private ansiSpan(at: number): number | null {
    const close = this.text.indexOf("'", at + 2);
    if (close < 0 || this.text.slice(at + 2, close).includes('\\')) return null;
    this.append(at, this.text.slice(at + 2, close));
    return close + 1;
  }

  private append(at: number, value: string): void {
    this.word ??= { value: '', start: at };
    this.word.value += value;
  }

  private endWord(at: number): void {
    if (this.word === null) return;
    this.words.push({ ...this.word, end: at });
    this.word = null;
  }
}

// The text as one simple command, or null when the shell could read more
// into it than that.
export function readSimpleCommand(text: string): SimpleCommand | null {
  return new Reader(text).read();
}
