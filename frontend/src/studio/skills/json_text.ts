// Model output holds JSON wrapped in prose or code fences, sometimes
// malformed; these readers find it and parse it with one repair pass.

// The text of a content value: text as it is, the text parts of a list
// joined by line feeds, other objects as JSON.
export function contentText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (Array.isArray(value)) {
    return value
      .map((part: unknown) => {
        if (typeof part === 'string') return part;
        if (part && typeof part === 'object') {
          const { text, content } = part as Record<string, unknown>;
          if (typeof text === 'string') return text;
          if (typeof content === 'string') return content;
        }
        return '';
      })
      .filter((part) => part !== '')
      .join('\n');
  }
  if (value !== null && typeof value === 'object') return JSON.stringify(value);
  return '';
}

const CLOSER: Record<string, string> = { '{': '}', '[': ']' };

// The first complete JSON object or list in the text. A closer that does not
// match drops what was opened, and the search goes on after it.
export function firstBalancedJson(text: string): string {
  const source = text.trim();
  let position = 0;
  while (position < source.length) {
    let start = position;
    while (start < source.length && !(source[start] in CLOSER)) start += 1;
    if (start >= source.length) return '';
    const expected = [CLOSER[source[start]]];
    let inString = false;
    let escaped = false;
    let cursor = start + 1;
    let mismatch = false;
    for (; cursor < source.length; cursor += 1) {
      const char = source[cursor];
      if (inString) {
        if (escaped) escaped = false;
        else if (char === '\\') escaped = true;
        else if (char === '"') inString = false;
        continue;
      }
      if (char === '"') {
        inString = true;
      } else if (char in CLOSER) {
        expected.push(CLOSER[char]);
      } else if (char === '}' || char === ']') {
        if (char !== expected[expected.length - 1]) {
          mismatch = true;
          break;
        }
        expected.pop();
        if (expected.length === 0) return source.slice(start, cursor + 1).trim();
      }
    }
    if (!mismatch) return '';
    position = cursor + 1;
  }
  return '';
}

const FENCED_BLOCK = /```[A-Za-z0-9_-]*\s*([\s\S]*?)```/g;

function opensJson(text: string): boolean {
  return text.startsWith('[') || text.startsWith('{');
}

// The JSON candidate of a model answer: from the first fenced block that
// holds one, else from the whole text; empty when there is none.
export function extractJsonText(value: unknown): string {
  const text = contentText(value).trim();
  if (text === '') return '';
  for (const match of text.matchAll(FENCED_BLOCK)) {
    const body = match[1];
    const found = firstBalancedJson(body);
    if (found !== '') return found;
    if (opensJson(body.trim())) return body.trim();
  }
  const found = firstBalancedJson(text);
  if (found !== '') return found;
  return opensJson(text) ? text : '';
}

function nextNonBlank(text: string, from: number): string {
  for (let position = from; position < text.length; position += 1) {
    if (!/\s/.test(text[position])) return text[position];
  }
  return '';
}

// One pass over the text that escapes what models leave raw inside strings:
// line breaks, tabs, and quotes that do not end the string.
export function repairJsonText(text: string): string {
  let result = '';
  let inString = false;
  let escaped = false;
  for (let position = 0; position < text.length; position += 1) {
    const char = text[position];
    if (!inString) {
      if (char === '"') inString = true;
      result += char;
      continue;
    }
    if (escaped) {
      escaped = false;
      result += char;
    } else if (char === '\\') {
      escaped = true;
      result += char;
    } else if (char === '"') {
      const next = nextNonBlank(text, position + 1);
      if (next === '' || ':,}]'.includes(next)) {
        inString = false;
        result += char;
      } else {
        result += '\\"';
      }
    } else if (char === '\n') {
      result += '\\n';
    } else if (char === '\r') {
      result += '\\r';
    } else if (char === '\t') {
      result += '\\t';
    } else if (char.charCodeAt(0) >= 32) {
      result += char;
    }
  }
  return result;
}

export function parseJsonLoose(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch (firstError) {
    const repaired = repairJsonText(text);
    if (repaired === text) throw firstError;
    try {
      return JSON.parse(repaired) as unknown;
    } catch {
      throw firstError;
    }
  }
}
