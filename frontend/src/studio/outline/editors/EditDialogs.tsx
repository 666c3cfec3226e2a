import i18next from 'i18next';
import { useState } from 'react';
import { toUserMessage } from '../../../shared/errors/user_message';
import { alertDialog } from '../../../shared/ui/dialogs';
import type { OutlineScene } from '../../../shared/workflow_snapshot';
import { imagePromptOf, runImagePromptEdit, runOutlineEdit, type EditTarget } from '../ai_edits';
import type { ImageView } from '../entry_images';

function instructionPlaceholder(target: EditTarget): string {
  if (target.field === 'content_video_card') return '你想怎么改这张视频卡片？例如：更口语、更短、更有钩子、动画过程更清楚...';
  if (target.type === 'content_video_style') return '你想怎么改整体风格？例如：换成女声、更温柔、语速慢一点、背景音乐更轻...';
  return '你想怎么修改？例如：把人物的头发改成红色、让剧情变得更紧张...';
}

interface DialogFrameProps {
  title: string;
  original: { label: string; text: string };
  instruction: { label: string; placeholder: string };
  busy: boolean;
  submitText: string;
  busyText: string;
  onSubmit(instruction: string): Promise<void>;
  onClose(): void;
}

function DialogFrame({ title, original, instruction, busy, submitText, busyText, onSubmit, onClose }: DialogFrameProps) {
  const [value, setValue] = useState('');
  const submit = () => {
    if (!busy && value.trim() !== '') void onSubmit(value);
  };
  return (
    <div className="outline-dialog-backdrop">
      <div className="outline-dialog" role="dialog" aria-modal="true" aria-label={title}>
        <h2>{title}</h2>
        <label>
          {original.label}
          <div className="outline-dialog-original">{original.text}</div>
        </label>
        <label>
          {instruction.label}
          <textarea
            autoFocus
            value={value}
            placeholder={instruction.placeholder}
            onChange={(event) => setValue(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) submit();
            }}
          />
        </label>
        <div className="outline-dialog-buttons">
          <button type="button" disabled={busy} onClick={onClose}>
            取消
          </button>
          <button type="button" className="primary" disabled={busy || value.trim() === ''} onClick={submit}>
            {busy ? busyText : submitText}
          </button>
        </div>
      </div>
    </div>
  );
}

// "AI 局部微调": one piece of the outline rewritten by an instruction.
export function EditDialog({ target, images, onClose }: { target: EditTarget; images: ImageView; onClose(): void }) {
  const [busy, setBusy] = useState(false);
  const submit = async (instruction: string) => {
    setBusy(true);
    try {
      await runOutlineEdit(target, instruction, images);
      onClose();
    } catch (error) {
      console.error(error);
      alertDialog(toUserMessage(error, i18next.t('aiTuneFailed')));
    } finally {
      setBusy(false);
    }
  };
  return (
    <DialogFrame
      title="AI 局部微调"
      original={{ label: '原文本内容', text: target.originalText }}
      instruction={{ label: '修改指令', placeholder: instructionPlaceholder(target) }}
      busy={busy}
      submitText="确定修改 (⌘+Enter)"
      busyText="微调中..."
      onSubmit={submit}
      onClose={onClose}
    />
  );
}

// "AI 对话改图": a scene's image prompt rewritten, and its first frame redrawn.
export function ImagePromptDialog({ index, scene, images, onClose }: { index: number; scene: OutlineScene; images: ImageView; onClose(): void }) {
  const [busy, setBusy] = useState(false);
  const submit = async (instruction: string) => {
    setBusy(true);
    try {
      await runImagePromptEdit(index, instruction, images);
      onClose();
    } catch (error) {
      console.error(error);
      alertDialog(toUserMessage(error, i18next.t('aiImageEditFailed')));
    } finally {
      setBusy(false);
    }
  };
  return (
    <DialogFrame
      title="AI 对话改图"
      original={{ label: '当前图片描述', text: imagePromptOf(scene) }}
      instruction={{ label: '想怎么改这张图', placeholder: '例如：把人物换成站在白板前讲解，背景更干净，产品图放在右侧，画面像专业课程封面...' }}
      busy={busy}
      submitText="生成新图 (⌘+Enter)"
      busyText="改图中..."
      onSubmit={submit}
      onClose={onClose}
    />
  );
}
