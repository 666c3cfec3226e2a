import { useState } from 'react';

interface PageTextOverlayProps {
  initial: string;
  busy: boolean;
  onCancel(): void;
  onSave(text: string): void;
}

export function PageTextOverlay({ initial, busy, onCancel, onSave }: PageTextOverlayProps) {
  const [text, setText] = useState(initial);
  return (
    <div className="page-overlay">
      <textarea
        aria-label="卡片大纲"
        placeholder="在这里直接修改这张卡片的大纲描述..."
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      <div className="page-overlay-actions">
        <button type="button" onClick={onCancel}>
          取消
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => text.trim() !== '' && onSave(text.trim())}>
          {busy ? '保存并生成中...' : '保存并重生成'}
        </button>
      </div>
    </div>
  );
}

interface AiModifyOverlayProps {
  busy: boolean;
  onCancel(): void;
  onSubmit(instruction: string): void;
}

export function AiModifyOverlay({ busy, onCancel, onSubmit }: AiModifyOverlayProps) {
  const [instruction, setInstruction] = useState('');
  const submit = () => {
    if (!busy && instruction.trim() !== '') onSubmit(instruction.trim());
  };
  return (
    <div className="page-overlay">
      <textarea
        aria-label="修改要求"
        placeholder="告诉 AI 你想怎么改这张卡片，例如：标题更有冲击力、减少文字、画面更写实、重点改成定价策略..."
        value={instruction}
        onChange={(event) => setInstruction(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) submit();
        }}
      />
      <div className="page-overlay-actions">
        <button type="button" onClick={onCancel}>
          取消
        </button>
        <button type="button" className="primary" disabled={busy} onClick={submit}>
          {busy ? '修改中...' : '确定修改'}
        </button>
      </div>
    </div>
  );
}
