import i18next from 'i18next';
import { readSimpleCommand, type ShellWord } from './shell_command';

// Filling the user's cURL template with the publish payload. The publishing
// service runs the filled command in a shell, and the payload holds AI, trend
// and video text. The template is read as the shell reads it and accepted
// only as one curl command whose placeholders all lie inside single-quoted
// spans, where the shell gives no character a meaning but the closing
// apostrophe; a filled value closes and reopens its quote around each
// apostrophe it holds (decisions.md: quoted-placeholders).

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
export const ALL_PLACEHOLDERS = /\{\{(?:publish_data|content|contentType|platform)\}\}/g;

const QUOTED_EXAMPLE = `--data-raw '{"publishData": {{publish_data}}}'`;

// A template that is no such command is refused with this text.
export function unquotedPlaceholderError(): string {
  return i18next.t('publishUnquotedPlaceholder', { example: QUOTED_EXAMPLE });
}
export const NO_PLACEHOLDER_WARNING = '未在 curl 配置中检测到 {{publish_data}} 或对应的独立变量占位符。';

// Inside a single-quoted span: the text as one span, each apostrophe
// written as a closing quote, an escaped apostrophe and an opening quote.
function singleQuotedText(text: string): string {
  return text.replaceAll("'", "'\\''");
}

function isCurl(word: ShellWord | undefined): boolean {
  return word !== undefined && /(?:^|\/)curl$/.test(word.value);
}

// Whether the template is one curl command with every placeholder inside a
// single-quoted span.
export function acceptsTemplate(template: string): boolean {
  const command = readSimpleCommand(template);
  if (command === null || !isCurl(command.words[0])) return false;
  return [...template.matchAll(ALL_PLACEHOLDERS)].every((match) =>
    command.singleQuoted.slice(match.index, match.index + match[0].length).every(Boolean),
  );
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

// The word after `--data-raw` when the template writes it as one
// single-quoted span holding a JSON object: the same word of the filled
// command, since filling changes no word's place.
function dataBody(template: string, command: string): ShellWord | undefined {
  const written = readSimpleCommand(template)?.words ?? [];
  const at = written.findIndex((word) => word.value === '--data-raw') + 1;
  const word = written[at];
  if (at === 0 || word === undefined || !/^'\{[^']*\}'$/.test(template.slice(word.start, word.end))) return undefined;
  return readSimpleCommand(command)?.words[at];
}

// Automations that read form fields find the payload's parts in "inputs" too.
function alignInputs(template: string, command: string, payload: PublishPayload): { command: string; warning?: string } {
  const data = dataBody(template, command);
  if (data === undefined) return { command };
  let body: unknown;
  try {
    body = JSON.parse(data.value);
  } catch (error) {
    // The parser's message quotes the text around the fault, which is the
    // user's template: only the kind of error is shown.
    return { command, warning: `尝试兼容 inputs 表单字段失败: ${error instanceof Error ? error.name : 'Error'}` };
  }
  if (!isPlainObject(body) || !isPlainObject(body.inputs)) return { command };
  Object.assign(body.inputs, { content: payload.content, contentType: payload.contentType, platform: payload.platform });
  const aligned = `'${singleQuotedText(JSON.stringify(body))}'`;
  return { command: command.slice(0, data.start) + aligned + command.slice(data.end) };
}

export function fillPublishTemplate(template: string, payload: PublishPayload): FilledTemplate {
  if (!acceptsTemplate(template)) return { ok: false, error: unquotedPlaceholderError() };
  if (template.includes(PUBLISH_DATA)) {
    const filled = replacePlaceholders(template, { [PUBLISH_DATA]: singleQuotedText(JSON.stringify(payload)) });
    return { ok: true, ...alignInputs(template, filled, payload) };
  }
  if (template.includes('{{content}}') || template.includes('{{contentType}}')) {
    const values = Object.fromEntries(
      FIELD_PLACEHOLDERS.map((placeholder) => {
        const key = placeholder.slice(2, -2) as keyof PublishPayload;
        return [placeholder, singleQuotedText(JSON.stringify(payload[key]))];
      }),
    );
    return { ok: true, command: replacePlaceholders(template, values) };
  }
  return { ok: true, command: template, warning: NO_PLACEHOLDER_WARNING };
}
