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

export const UNQUOTED_PLACEHOLDER_ERROR = 'cURL 配置中的变量占位符必须写在单引号内，例如 --data-raw \'{"publishData": {{publish_data}}}\'';
export const NO_PLACEHOLDER_WARNING = '未在 curl 配置中检测到 {{publish_data}} 或对应的独立变量占位符。';

function escapeApostrophes(text: string): string {
  return text.replaceAll("'", '\\u0027');
}

// Whether each position of the command lies inside a single-quoted span, read
// the way a POSIX shell reads quotes and backslashes.
function singleQuotedPositions(command: string): boolean[] {
  const inside: boolean[] = [];
  let state: 'plain' | 'single' | 'double' = 'plain';
  for (let position = 0; position < command.length; position += 1) {
    const char = command[position];
    inside[position] = state === 'single' && char !== "'";
    if (state === 'single') {
      if (char === "'") state = 'plain';
    } else if (char === '\\') {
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
  if (unquoted.length) return { ok: false, error: UNQUOTED_PLACEHOLDER_ERROR };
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
