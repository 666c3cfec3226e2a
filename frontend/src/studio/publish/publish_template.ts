import i18next from 'i18next';

// Filling the user's cURL template with the publish payload. The publishing
// service runs the filled command in a shell, and the payload holds AI, trend
// and video text: it is inserted only inside single-quoted spans, where the
// shell gives no character a meaning but the closing apostrophe, and every
// apostrophe of the payload is written as the JSON escape \u0027
// (decisions.md: quoted-placeholders).

export interface PublishPayload {
  platform: string;
  contentType: string;
  content: string;
}

export type FilledTemplate =
  | { ok: true; command: string; warning?: string }
  | { ok: false; error: string };

const PUBLISH_DATA = '{{publish_data}}';
const FIELD_PLACEHOLDERS = ['{{content}}', '{{contentType}}', '{{platform}}'] as const;
const ALL_PLACEHOLDERS = /\{\{(?:publish_data|content|contentType|platform)\}\}/g;

const QUOTED_EXAMPLE = `--data-raw '{"publishData": {{publish_data}}}'`;

// A template that puts a placeholder outside single quotes is refused.
export function unquotedPlaceholderError(): string {
  return i18next.t('publishUnquotedPlaceholder', { example: QUOTED_EXAMPLE });
}
export const NO_PLACEHOLDER_WARNING = '未在 curl 配置中检测到 {{publish_data}} 或对应的独立变量占位符。';

function escapeApostrophes(text: string): string {
  return text.replaceAll("'", '\\u0027');
}

// Whether each position of the command lies inside a plain single-quoted
// span, read the way bash reads quotes and backslashes. A `$'…'` span is no
// such span: backslash escapes work inside it, so inserted text could end it.
function singleQuotedPositions(command: string): boolean[] {
  const inside: boolean[] = [];
  let state: 'plain' | 'single' | 'double' | 'ansi' = 'plain';
  for (let position = 0; position < command.length; position += 1) {
    const char = command[position];
    inside[position] = state === 'single' && char !== "'";
    if (state === 'single') {
      if (char === "'") state = 'plain';
    } else if (char === '\\') {
      inside[position + 1] = false;
      position += 1;
    } else if (state === 'ansi') {
      if (char === "'") state = 'plain';
    } else if (state === 'plain' && char === '$' && command[position + 1] === "'") {
      state = 'ansi';
      inside[position + 1] = false;
      position += 1;
    } else if (state === 'double') {
      if (char === '"') state = 'plain';
    } else if (char === "'") {
      state = 'single';
    } else if (char === '"') {
      state = 'double';
    }
  }
  return inside;
}

export function placeholdersOutsideSingleQuotes(template: string): string[] {
  const inside = singleQuotedPositions(template);
  return [...template.matchAll(ALL_PLACEHOLDERS)]
    .filter((match) => !Array.from(match[0], (_, offset) => inside[match.index + offset]).every(Boolean))
    .map((match) => match[0]);
}

// One pass over the template, so that a placeholder inside inserted text is
// never filled in its turn; a double quote directly around a placeholder goes
// with it.
function replacePlaceholders(template: string, values: Readonly<Record<string, string>>): string {
  const names = Object.keys(values).map((name) => name.replace(/[{}]/g, '\\$&'));
  const pattern = new RegExp(`"?(?:${names.join('|')})"?`, 'g');
  return template.replace(pattern, (found) => {
    const name = found.replace(/^"|"$/g, '');
    return values[name] ?? found;
  });
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Automations that read form fields find the payload's parts in "inputs" too.
function alignInputs(command: string, payload: PublishPayload): { command: string; warning?: string } {
  const match = /--data-raw\s+'(\{[\s\S]*?\})'/.exec(command);
  if (!match) return { command };
  let body: unknown;
  try {
    body = JSON.parse(match[1]);
  } catch (error) {
    // The parser's message quotes the text around the fault, which is the
    // user's template: only the kind of error is shown.
    return { command, warning: `尝试兼容 inputs 表单字段失败: ${error instanceof Error ? error.name : 'Error'}` };
  }
  if (!isPlainObject(body) || !isPlainObject(body.inputs)) return { command };
  Object.assign(body.inputs, { content: payload.content, contentType: payload.contentType, platform: payload.platform });
  const aligned = escapeApostrophes(JSON.stringify(body));
  const start = match.index + match[0].indexOf(match[1]);
  return { command: command.slice(0, start) + aligned + command.slice(start + match[1].length) };
}

export function fillPublishTemplate(template: string, payload: PublishPayload): FilledTemplate {
  const unquoted = placeholdersOutsideSingleQuotes(template);
  if (unquoted.length) return { ok: false, error: unquotedPlaceholderError() };
  if (template.includes(PUBLISH_DATA)) {
    const filled = replacePlaceholders(template, { [PUBLISH_DATA]: escapeApostrophes(JSON.stringify(payload)) });
    return { ok: true, ...alignInputs(filled, payload) };
  }
  if (template.includes('{{content}}') || template.includes('{{contentType}}')) {
    const values = Object.fromEntries(
      FIELD_PLACEHOLDERS.map((placeholder) => {
        const key = placeholder.slice(2, -2) as keyof PublishPayload;
        return [placeholder, escapeApostrophes(JSON.stringify(payload[key]))];
      }),
    );
    return { ok: true, command: replacePlaceholders(template, values) };
  }
  return { ok: true, command: template, warning: NO_PLACEHOLDER_WARNING };
}

const SECRET_MASK = '***';
const NON_SECRET_HEADERS = new Set(['content-type', 'accept', 'user-agent']);
const AUTH_SCHEMES = new Set(['bearer', 'basic', 'token']);
const MIN_SECRET_LENGTH = 4;

function headerValues(template: string): string[] {
  const pattern = /(?:-H|--header)\s+(?:'([^']*)'|"([^"]*)"|(\S+))/g;
  return [...template.matchAll(pattern)].flatMap((match) => {
    const header = match[1] ?? match[2] ?? match[3] ?? '';
    const colon = header.indexOf(':');
    if (colon < 0 || NON_SECRET_HEADERS.has(header.slice(0, colon).trim().toLowerCase())) return [];
    const value = header.slice(colon + 1).trim();
    // "Bearer KEY": the key alone is what an answer may echo.
    return [value, ...value.split(/\s+/).filter((word) => !AUTH_SCHEMES.has(word.toLowerCase()))];
  });
}

function queryValues(template: string): string[] {
  return [...template.matchAll(/https?:\/\/[^\s'"]+/gi)].flatMap((match) => {
    try {
      return [...new URL(match[0]).searchParams.values()];
    } catch {
      return [];
    }
  });
}

// What of the user's template is secret: the values of its headers and of
// its URL's query (a webhook key travels in either).
export function templateSecrets(template: string): string[] {
  const found = [...headerValues(template), ...queryValues(template)].filter((value) => value.length >= MIN_SECRET_LENGTH);
  // Longest first, so that a value is masked whole before a part of it.
  return [...new Set(found)].sort((a, b) => b.length - a.length);
}

// The text with every secret of the template masked, for whatever of the
// publishing service's answer is shown or logged: it may echo the filled command.
export function maskTemplateSecrets(text: string, secrets: readonly string[]): string {
  return secrets.reduce((masked, secret) => masked.split(secret).join(SECRET_MASK), text);
}
