import { readStored, writeStored } from '../shared/storage';
import { MODEL_KINDS, type ModelKind } from '../shared/workflow_snapshot';

export type ModelOptions = Record<ModelKind, string[]>;
export type ModelLabels = Record<ModelKind, Record<string, string>>;

export interface ModelCatalogue {
  options?: unknown;
  labels?: unknown;
}

export const MODEL_CONFIG_KEY = 'tessellarium_model_config';

// The same as the model command's answer with the compiled-in settings; the
// first option of a kind is its default.
export const DEFAULT_MODEL_OPTIONS: ModelOptions = {
  text: ['gpt-5.5', 'MiniMax-M2.7', 'gemini-3.1-pro-preview'],
  image: ['gpt-image-2', 'doubao-seedream-5-0-260128', 'gemini-3.1-flash-image-preview'],
  video: ['doubao-seedance-2-0-260128', 'gemini-omni'],
  vision: ['doubao-1-5-thinking-vision-250428', 'gemini-3.1-pro-preview'],
};

export const DEFAULT_MODEL_LABELS: ModelLabels = {
  text: { 'gpt-5.5': '深度创作', 'MiniMax-M2.7': '高速文案', 'gemini-3.1-pro-preview': '长文理解' },
  image: { 'gpt-image-2': '精修图片', 'doubao-seedream-5-0-260128': '视觉海报', 'gemini-3.1-flash-image-preview': '快速配图' },
  video: { 'doubao-seedance-2-0-260128': '高清视频', 'gemini-omni': '多模态视频' },
  vision: { 'doubao-1-5-thinking-vision-250428': '图片理解', 'gemini-3.1-pro-preview': '视觉推理' },
};

function memberOf(value: unknown, kind: ModelKind): unknown {
  return value !== null && typeof value === 'object' ? (value as Record<string, unknown>)[kind] : undefined;
}

export function normalizeModelOptions(options?: unknown): ModelOptions {
  const result = {} as ModelOptions;
  for (const kind of MODEL_KINDS) {
    const given = memberOf(options, kind);
    if (!Array.isArray(given)) {
      result[kind] = [...DEFAULT_MODEL_OPTIONS[kind]];
      continue;
    }
    const ids = given.map((entry) => String(entry ?? '').trim()).filter((id) => id !== '');
    result[kind] = [...new Set(ids)];
  }
  return result;
}

// Given labels are laid over the built-in ones, never removing one.
export function normalizeModelLabels(labels?: unknown): ModelLabels {
  const result = {} as ModelLabels;
  for (const kind of MODEL_KINDS) {
    const merged = { ...DEFAULT_MODEL_LABELS[kind] };
    const given = memberOf(labels, kind);
    if (given !== null && typeof given === 'object' && !Array.isArray(given)) {
      for (const [id, label] of Object.entries(given)) {
        const key = id.trim();
        const text = String(label ?? '').trim();
        if (key !== '' && text !== '') merged[key] = text;
      }
    }
    result[kind] = merged;
  }
  return result;
}

export function modelLabelFor(labels: ModelLabels, kind: ModelKind, id: string): string {
  const key = id.trim();
  if (key === '') return '';
  return labels[kind]?.[key] ?? key;
}

export function readModelCatalogue(): ModelCatalogue | undefined {
  const text = readStored(MODEL_CONFIG_KEY);
  if (!text) return undefined;
  try {
    const parsed = JSON.parse(text) as unknown;
    return parsed !== null && typeof parsed === 'object' ? (parsed as ModelCatalogue) : undefined;
  } catch {
    return undefined;
  }
}

export function loadModelOptions(): ModelOptions {
  return normalizeModelOptions(readModelCatalogue()?.options);
}

export function loadModelLabels(): ModelLabels {
  return normalizeModelLabels(readModelCatalogue()?.labels);
}

export function saveModelCatalogue(options: unknown, labels: unknown): void {
  writeStored(
    MODEL_CONFIG_KEY,
    JSON.stringify({ options: normalizeModelOptions(options), labels: normalizeModelLabels(labels) }),
  );
}
