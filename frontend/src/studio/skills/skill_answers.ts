import i18next from 'i18next';
import { truncateUtf16Safe } from '../../shared/text';
import { extractJsonText, parseJsonLoose } from './json_text';

type Loose = Record<string, unknown>;

const SHORT_OBJECT_LIMIT = 300;
const SUMMARY_KEYS = 8;

function isObject(value: unknown): value is Loose {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null;
}

function firstPresent(...values: unknown[]): unknown {
  return values.find(isPresent);
}

function isEmptyValue(value: unknown): boolean {
  if (!isPresent(value) || value === '') return true;
  if (Array.isArray(value)) return value.length === 0;
  return isObject(value) && Object.keys(value).length === 0;
}

function shortText(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (value !== null && typeof value === 'object') return truncateUtf16Safe(JSON.stringify(value), SHORT_OBJECT_LIMIT);
  return '';
}

function numericCode(code: unknown): number {
  if (typeof code === 'number') return code;
  if (typeof code === 'string' && code.trim() !== '') return Number(code);
  return 0;
}

export function withErrorCode(message: string, code: unknown): string {
  const codeText = shortText(code);
  const suffix = codeText === '' ? '' : i18next.t('skillErrorCode', { code: codeText });
  if (/usage limit exceeded/i.test(message)) return i18next.t('skillUsageExceeded', { code: suffix });
  return `${message.trim()}${suffix}`;
}

// Gateways report success as code 0 with the message "success" (or none):
// that marker is no upstream error.
function isSuccessMarker(code: number, message: string): boolean {
  return code === 0 && (message === '' || message.toLowerCase() === 'success');
}

// The upstream model's failure reported inside a successful answer, or empty.
export function upstreamErrorText(result: unknown): string {
  if (!isObject(result)) return '';
  const base = [result.base_resp, result.baseResp, result.base_response, result.baseResponse].find(
    (candidate) => !isEmptyValue(candidate),
  );
  const baseObject = isObject(base) ? base : {};
  const code = firstPresent(baseObject.status_code, baseObject.statusCode, result.status_code, result.statusCode);
  const message = shortText(
    firstPresent(
      baseObject.status_msg,
      baseObject.statusMessage,
      baseObject.message,
      result.status_msg,
      result.statusMessage,
    ),
  );
  const number = numericCode(code);
  const failedCode = Number.isFinite(number) && number !== 0;
  if ((failedCode || message !== '') && !isSuccessMarker(Number.isFinite(number) ? number : NaN, message)) {
    return withErrorCode(message || i18next.t('skillUpstreamUnknown'), code);
  }
  const error = result.error;
  if (!isEmptyValue(error)) {
    if (typeof error === 'string') return error;
    if (isObject(error)) {
      const inner = [error.message, error.detail, error.code].find((value) => !isEmptyValue(value));
      return shortText(inner ?? error);
    }
  }
  return '';
}

// The message content of a skill answer; an upstream failure is thrown.
export function skillMessageContent(answer: unknown): unknown {
  const result = isObject(answer) ? answer.result : undefined;
  const failure = upstreamErrorText(result);
  if (failure !== '') throw new Error(i18next.t('skillUpstreamError', { message: failure }));
  if (!isObject(result)) return undefined;
  const choice = Array.isArray(result.choices) && isObject(result.choices[0]) ? result.choices[0] : {};
  const message = isObject(choice.message) ? choice.message : {};
  return firstPresent(
    message.content,
    message.reasoning_content,
    message.reasoningContent,
    message.text,
    choice.text,
    result.output_text,
    result.outputText,
    result.output,
    result.content,
    result.text,
  );
}

// What an answer without usable content looked like, for the message.
export function resultShapeSummary(result: unknown): string {
  if (!isObject(result)) return 'empty result';
  const keys = Object.keys(result).slice(0, SUMMARY_KEYS).join(', ');
  if (result.choices === null) return `choices=null; keys=${keys}`;
  if (Array.isArray(result.choices)) return `choices=${result.choices.length}; keys=${keys}`;
  return `keys=${keys}`;
}

// The outline inside an answer: under "outline", else inside "data", else
// inside a "result" that is no chat completion. A loop: answers are outside
// input and may nest deeply.
export function unwrapOutline(value: unknown): unknown {
  let current = value;
  while (isObject(current)) {
    if (isObject(current.outline)) return current.outline;
    if (isObject(current.data)) current = current.data;
    else if (isObject(current.result) && !('choices' in current.result)) current = current.result;
    else return current;
  }
  return current;
}

export function parseOutlineAnswer(answer: unknown): unknown {
  const text = extractJsonText(skillMessageContent(answer));
  if (text === '') {
    const result = isObject(answer) ? answer.result : undefined;
    throw new Error(i18next.t('skillNoContent', { shape: resultShapeSummary(result) }));
  }
  return unwrapOutline(parseJsonLoose(text));
}
